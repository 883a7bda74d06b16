// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Path as shown to people: native separators, and when it holds a control character
// (a line break, a tab), the whole path in double quotes with C-style escapes, so that
// each path reads as one unambiguous line.
QString DisplayPath(const QString& path);

// Path in native separators, always in double quotes, with control characters, double
// quotes and backslashes given as C-style escapes.
QString QuotedPath(const QString& path);
