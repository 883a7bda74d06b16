// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The seven settings of the main window (folder, recursion, case, files, folders, hidden
// entries, the part of the names), kept in section "Main" of the settings file, and the size of the Confirm
// dialog, kept in section "Confirm".

#include <QSize>

class TfrmMain;
struct SettingsServices;

// Loads Folder, Recursive, Case, Files, Folders, Hidden and Part in that order, each with the
// control's current value as its default, into the window's controls, from the settings
// file that Settings reach. Never fails.
void LoadWindowSettings(TfrmMain& window, const SettingsServices& settings);
// Saves the same seven values in the same order, each write on its own; a write that
// cannot be made is dropped.
void SaveWindowSettings(const TfrmMain& window, const SettingsServices& settings);

// The size the Confirm dialog was last left at, kept in section "Confirm"; Default for
// each of the width and height that is missing or not above 0.
QSize LoadConfirmSize(const QSize& defaultSize, const SettingsServices& settings);
// Saves the Confirm dialog's size; a write that cannot be made is dropped.
void SaveConfirmSize(const QSize& size, const SettingsServices& settings);
