// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/locale_name.h"

// Each of the three functions asks Environment for its variables in order and returns the first
// value that is not empty. With LC_ALL empty and LC_MESSAGES "sv_SE.UTF-8", MessagesLocaleName
// returns the latter and LANG is not asked.
QString MessagesLocaleName(const Environment& environment) {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        QString value = environment.Variable(variable);
        if (!value.isEmpty()) return value;
    }
    return {};
}

QString CollationLocaleName(const Environment& environment) {
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        QString value = environment.Variable(variable);
        if (!value.isEmpty()) return value;
    }
    return {};
}

QString NumericLocaleName(const Environment& environment) {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        QString value = environment.Variable(variable);
        if (!value.isEmpty()) return value;
    }
    return {};
}
