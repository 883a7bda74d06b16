// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// True when Name matches Mask by the wildcard rules of file masks: "*" stands for any run
// of characters (none included), "?" for exactly one, every other character for itself
// with letter case ignored. A mask that ends in ".*" also matches the names that match it
// without those two characters, so "*.*" matches every name, with or without a dot. The
// empty mask matches no name.
bool MatchesMask(QStringView name, QStringView mask);
