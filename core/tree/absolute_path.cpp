// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tree/absolute_path.h"

#include <QDir>

#include "core/text/path_separator.h"

// Joins a relative path to the working folder before cleaning, so leading ".." parts climb out of
// that folder.
QString AbsoluteCleanPath(const QString& path, const Environment& environment) {
    if (path.startsWith(kPathSeparator)) return QDir::cleanPath(path);
    const QString working = environment.WorkingFolder();
    if (working.isEmpty()) return QDir::cleanPath(path);
    // From "/work/a", the path "../b" is joined as "/work/a/../b" and cleaned to "/work/b".
    return QDir::cleanPath(working + kPathSeparator + path);
}
