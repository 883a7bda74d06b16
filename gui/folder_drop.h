// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Taking a folder dropped from a file manager.

#include <QString>

class QLineEdit;
class QMimeData;
class QWidget;

// The first local folder among the addresses that Data carries, as a native path;
// empty when it carries none (files, remote addresses, plain text).
QString DroppedFolder(const QMimeData* data);
// Lets Window, and Field inside it, take a dropped folder: its path replaces Field's
// text. Drops that carry no folder are refused; Field still takes dropped text.
void AcceptFolderDrops(QWidget* window, QLineEdit* field);
