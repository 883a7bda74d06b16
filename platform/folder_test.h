// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// True when Path names an existing directory, following symbolic links as any
// directory test does, so a link that leads to a directory counts. False for the
// empty path, a path holding a NUL character, any other kind of entry, and whenever
// the system cannot tell (a missing entry, a dangling link, a folder on the way that
// may not be searched).
bool IsExistingFolder(const QString& path);
