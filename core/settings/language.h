// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's surroundings as the rest of the system asks about them: the
// command-line switches and the language of the interface.
// The arguments and the locale identifier are taken once at start-up and do not
// change afterwards; every answer is computed afresh from them.

#include <QString>
#include <QStringList>
#include <cstdint>

// The locale identifier that stands in when the start-up locale is unknown (0).
inline constexpr std::uint32_t kDefaultLocaleId = 1033;
// Swedish (Sweden).
inline constexpr std::uint32_t kSwedishLocaleId = 1053;

// Records the program's arguments (without the program name; empty ones are dropped)
// and the start-up locale identifier (0 becomes kDefaultLocaleId).
void SetStartupEnvironment(const QStringList& arguments, std::uint32_t localeId);
// The arguments recorded by SetStartupEnvironment; none before it is called.
const QStringList& StartupArguments();
// The locale identifier recorded by SetStartupEnvironment; kDefaultLocaleId before.
std::uint32_t StartupLocaleId();

// True when at least one of Arguments equals Switch: exactly when CaseSensitive,
// else after upper-casing both. Only whole arguments match; an empty switch never does.
bool HasSwitch(const QStringList& arguments, const QString& switchText, bool caseSensitive);
// HasSwitch over the start-up arguments.
bool HasSwitch(const QString& switchText, bool caseSensitive);

// Swedish when "/SWEDISH" alone is given, English when "/ENGLISH" alone is; with both
// or neither, Swedish exactly when LocaleId is kSwedishLocaleId. Switches ignore case.
bool IsSwedish(const QStringList& arguments, std::uint32_t localeId);
// IsSwedish over the start-up arguments and locale identifier.
bool IsSwedish();
