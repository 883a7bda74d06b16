// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// nomtide-cli: the case-change run from the command line. It drives the same run
// engine as the window, shows the plan of every rename first, asks before it renames
// and sums up what happened. Everything but the process's own streams is here, so that
// tests call it in the same process.

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <optional>

#include "core/version.h"
#include "platform/services.h"

// The version the program reports.
inline constexpr char kCliVersion[] = NOMTIDE_VERSION;

// The exit codes of nomtide-cli.
enum CliExitCode : int {
    kExitDone = 0,        // nothing failed
    kExitSomeFailed = 1,  // some names could not be changed (or would not be)
    kExitUsageError = 2,  // bad arguments, no such folder, the root folder, or no one to ask
    kExitAnsweredNo = 3,  // the user answered no: nothing was changed
    // A run or an undo stopped by a signal exits with 128 + the signal's number, as a
    // shell reports a program the signal ended: 130 for SIGINT (Ctrl-C), 143 for SIGTERM.
    kExitSignalBase = 128,
};

// What the command line talks to besides its arguments.
struct CliConsole {
    QTextStream* out = nullptr;  // the plan's renames, and the renames made when verbose
    QTextStream* err = nullptr;  // everything else: failures, sums, messages, the question
                                 // and the progress bar
    bool inputIsTerminal = false;
    bool errorIsTerminal = false;
    // The width in columns of the terminal the error stream is on, asked each time the
    // progress line is drawn; 0, or none given, when it cannot be told.
    std::function<int()> errorColumns;
    // A line typed by the user, without its line break; nullopt at the end of input.
    std::function<std::optional<QString>()> readLine;
    bool swedish = false;  // the language of every message
    // How counts in the sums are written: digits grouped as this locale groups them
    // (NumbersLocale); the C locale groups none.
    QLocale numbers = QLocale::c();
    // Begins taking the interrupt and termination signals as a request to stop, once the
    // work of a run or an undo begins (before it they end the program as usual); none
    // given, nothing is caught.
    std::function<void()> catchStopSignals;
    // The signal that asked the work to stop; 0 while none has, or none given.
    std::function<int()> stopSignal;
};

// Runs nomtide-cli with Arguments (without the program name) and returns its exit
// code (CliExitCode), each usage error with a one-line message on Console.err; the
// names, the journals and the environment are reached through Services. Never throws.
int RunCommandLine(const QStringList& arguments, const CliConsole& console,
                   const Services& services);

// The locale whose grouping of digits the counts of nomtide-cli follow, for the POSIX
// locale name Name ("en_US.UTF-8", as NumericLocaleName gives it): the C locale, which
// groups none, for "C", "POSIX", their variants and an empty or unknown name.
QLocale NumbersLocale(const QString& name);

// Path as nomtide-cli shows it: as it is when it holds no blank, quote or control
// character and is not empty, otherwise QuotedPath; so that a line of paths separated
// by blanks reads one way only.
QString CliPath(const QString& path);
