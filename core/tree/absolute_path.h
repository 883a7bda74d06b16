// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "platform/environment.h"

// Path made absolute and clean as text: a relative path is taken from the working folder
// that Environment gives (asked only then), and "." and ".." components and doubled or
// final separators are removed without looking at the disk. A relative path stays
// relative, cleaned, when the working folder cannot be told.
QString AbsoluteCleanPath(const QString& path, const Environment& environment);
