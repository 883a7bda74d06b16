// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tree/root_folder.h"

#include <QDir>

// Compares the cleaned spelling first and calls resolve only when that fails; empty is never the
// root.
bool IsRootFolder(const QString& folder, QString (*resolve)(const QString&)) {
    if (folder.isEmpty()) return false;
    const QString root = QStringLiteral("/");
    return QDir::cleanPath(folder) == root || resolve(folder) == root;
}
