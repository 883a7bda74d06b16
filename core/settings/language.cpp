// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/language.h"

#include "core/text/text.h"

namespace {

// Keeps the start-up arguments and locale identifier in one function-local static and answers
// switch and language questions from them. SetStartupEnvironment fills it; until then there are no
// arguments and the locale is kDefaultLocaleId. The overloads that take no argument list pass this
// shared state to the ones that do, which work only on what they are given.
struct StartupEnvironment {
    QStringList arguments;
    std::uint32_t localeId = kDefaultLocaleId;
};

StartupEnvironment& Environment() {
    static StartupEnvironment environment;
    return environment;
}

}  // namespace

void SetStartupEnvironment(const QStringList& arguments, std::uint32_t localeId) {
    QStringList kept;
    for (const QString& argument : arguments) {
        if (!argument.isEmpty()) kept.append(argument);
    }
    Environment().arguments = kept;
    Environment().localeId = localeId == 0 ? kDefaultLocaleId : localeId;
}

const QStringList& StartupArguments() {
    return Environment().arguments;
}

std::uint32_t StartupLocaleId() {
    return Environment().localeId;
}

bool HasSwitch(const QStringList& arguments, const QString& switchText, bool caseSensitive) {
    bool result = false;
    for (const QString& argument : arguments) {
        // Callers may pass a list that SetStartupEnvironment has not filtered; without this skip
        // an empty switch would match an empty argument.
        if (argument.isEmpty()) continue;
        if (caseSensitive ? argument == switchText : UpperText(argument) == UpperText(switchText)) {
            result = true;
        }
    }
    return result;
}

bool HasSwitch(const QString& switchText, bool caseSensitive) {
    return HasSwitch(StartupArguments(), switchText, caseSensitive);
}

bool IsSwedish(const QStringList& arguments, std::uint32_t localeId) {
    const bool swedish = HasSwitch(arguments, QStringLiteral("/SWEDISH"), false);
    const bool english = HasSwitch(arguments, QStringLiteral("/ENGLISH"), false);
    // Both switches together cancel out and the locale decides: 1053 gives true, 1033 false.
    if (swedish && english) return localeId == kSwedishLocaleId;
    if (swedish) return true;
    if (english) return false;
    return localeId == kSwedishLocaleId;
}

bool IsSwedish() {
    return IsSwedish(StartupArguments(), StartupLocaleId());
}
