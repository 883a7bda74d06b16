// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>

// The native separator between the components of a path: the character that
// AddBackslash appends and at which a file name is split from its folder.
inline constexpr QChar kPathSeparator = u'/';
