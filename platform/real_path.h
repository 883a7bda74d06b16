// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The absolute path of the entry at Path as the system resolves it: every link followed
// and every "." and ".." taken as the folders hold them, relative paths against the
// working folder. Empty when the entry does not exist or cannot be reached, and for the
// empty path or one holding a NUL character.
QString RealPath(const QString& path);
