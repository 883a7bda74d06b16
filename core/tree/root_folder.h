// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// True when Folder names the root of the file system, however it is written ("/",
// "//", "/usr/..") or reached (a link to "/"), the second as Resolve says (the system's
// own resolution, RealPath, in the programs). Neither front end works there: a case change of
// the system's own folders breaks the system.
bool IsRootFolder(const QString& folder, QString (*resolve)(const QString&));
