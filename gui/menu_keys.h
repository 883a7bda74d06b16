// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Access keys for the menu bar that leave the menus' captions as they are: Alt and the
// first letter of a menu's caption opens that menu (Alt+F for File, Alt+A for Arkiv).

class QMenuBar;
class QWidget;

// Adds to Window one Alt+letter shortcut for each menu of Bar, from the captions the
// menus have now; a letter already taken by an earlier menu is left to that one.
void AddMenuAccessKeys(QWidget* window, QMenuBar* bar);
