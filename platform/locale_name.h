// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "platform/environment.h"

// The locale name that messages follow: the first of LC_ALL, LC_MESSAGES and LANG that
// is set and not empty in Environment, such as "sv_SE.UTF-8"; empty when none is.
QString MessagesLocaleName(const Environment& environment);

// The locale name that the order of texts follows: the first of LC_ALL, LC_COLLATE and
// LANG that is set and not empty in Environment, such as "sv_SE.UTF-8"; empty when none
// is. LANGUAGE, which chooses only the language of messages, plays no part.
QString CollationLocaleName(const Environment& environment);

// The locale name that numbers follow: the first of LC_ALL, LC_NUMERIC and LANG that is
// set and not empty in Environment; empty when none is.
QString NumericLocaleName(const Environment& environment);
