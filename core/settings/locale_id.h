// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>

#include "platform/environment.h"

// The Windows locale identifier of a POSIX locale name such as "sv_SE.UTF-8" or
// "en_US@euro": 1053 for sv_SE, 2077 for sv_FI, 1033 for en_US and so on from a small
// table. Returns 0 for C, POSIX, the empty name and any name the table does not know.
std::uint32_t LocaleIdFromPosixName(const QString& name);

// LocaleIdFromPosixName of MessagesLocaleName(Environment): 0 when no locale variable is
// set.
std::uint32_t LocaleIdFromEnvironment(const Environment& environment);
