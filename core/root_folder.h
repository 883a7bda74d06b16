#pragma once

#include <QString>

// True when Folder names the root of the file system, however it is written ("/",
// "//", "/usr/..") or reached (a link to "/"). Neither front end works there: a case
// change of the system's own folders breaks the system.
bool IsRootFolder(const QString& folder);
