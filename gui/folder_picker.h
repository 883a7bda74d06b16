// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The folder picker behind the Browse button: a modal dialog in which the user picks
// a folder, and the wrapper that sets it up and turns its answer into the text of the
// folder field. The dialog itself sits behind a seam, so that tests can read what it
// would be asked to show and answer it.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// What the dialog offers besides picking.
struct FolderSelectOptions {
    bool foldersOnly = false;      // only folders are shown and can be confirmed
    bool newFolderButton = false;  // a button makes a new folder in the current one
    bool operator==(const FolderSelectOptions&) const = default;
};

// Everything the dialog is asked to show.
struct FolderSelectRequest {
    QString title;
    // The folder at the top of the dialog's tree; empty for the top of the file system.
    QString root;
    // An existing folder to select when the dialog opens; empty for none.
    QString preselected;
    FolderSelectOptions options;
    // The window that owns the dialog; null for the application's main window.
    QWidget* parent = nullptr;
};

// Shows the dialog and returns the full path, in native form, of the folder the user
// confirmed; nullopt when the user cancelled or no dialog could be shown.
using FolderSelector = std::function<std::optional<QString>(const FolderSelectRequest&)>;

// Routes every folder dialog through Selector until it is replaced; an empty selector
// restores the real dialog.
void SetFolderSelector(FolderSelector selector);

// The real dialog: modal to the whole application, centred on the screen that holds
// its owner, with the preselected folder selected. Returns as a FolderSelector does.
std::optional<QString> SelectFolderInDialog(const FolderSelectRequest& request);

// The top-left corner that centres a window of Size on Screen, each half of the
// difference in size rounded toward zero.
QPoint CentredTopLeft(const QRect& screen, const QSize& size);

// Asks the user for a folder, with InitialText preselected when it names an existing
// folder and Root at the top of the tree (empty for the top of the file system).
// Returns the confirmed folder, or InitialText unchanged when the user cancelled, in
// both cases with a trailing path separator added unless it is empty or has one.
QString BrowseForFolder(const QString& initialText, const QString& root);
