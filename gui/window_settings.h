#pragma once

// The five settings of the main window (folder, recursion, case, files, folders), kept
// in section "Main" of the settings file.

class TfrmMain;

// Loads Folder, Recursive, Case, Files and Folders in that order, each with the control's
// current value as its default, into the window's controls. Never fails.
void LoadWindowSettings(TfrmMain& window);
// Saves the same five values in the same order, each write on its own; a write that
// cannot be made is dropped.
void SaveWindowSettings(const TfrmMain& window);
