// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The six settings of the main window (folder, recursion, case, files, folders, hidden
// entries), kept in section "Main" of the settings file, and the size of the Confirm
// dialog, kept in section "Confirm".

#include <QSize>

class TfrmMain;

// Loads Folder, Recursive, Case, Files, Folders and Hidden in that order, each with the
// control's current value as its default, into the window's controls. Never fails.
void LoadWindowSettings(TfrmMain& window);
// Saves the same six values in the same order, each write on its own; a write that
// cannot be made is dropped.
void SaveWindowSettings(const TfrmMain& window);

// The size the Confirm dialog was last left at, kept in section "Confirm"; Default for
// each of the width and height that is missing or not above 0.
QSize LoadConfirmSize(const QSize& defaultSize);
// Saves the Confirm dialog's size; a write that cannot be made is dropped.
void SaveConfirmSize(const QSize& size);
