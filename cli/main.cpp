// SPDX-License-Identifier: GPL-3.0-or-later
// nomtide-cli: builds the services of this system, reads the locale, connects the
// command line to the process's standard streams and leaves the rest to RunCommandLine.
#include <stdio.h>

#include <QCoreApplication>
#include <QTextStream>

#include "cli/command_line.h"
#include "core/settings/language.h"
#include "core/settings/locale_id.h"
#include "platform/environment.h"
#include "platform/heap.h"
#include "platform/locale_name.h"
#include "platform/services.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
    // A run over a large library lists and plans every entry before it renames one.
    ReserveHeapInLargePages(std::size_t{256} << 20);
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    const Services services = SystemServices();
    const Environment& environment = services.environment;
    // The window's language switches do not apply here: the locale alone decides.
    const std::uint32_t localeId = LocaleIdFromEnvironment(environment);
    SetStartupEnvironment({}, localeId);

    QTextStream out(stdout);
    QTextStream err(stderr);
    QTextStream in(stdin);
    CliConsole console;
    console.out = &out;
    console.err = &err;
    console.inputIsTerminal = IsTerminal(StandardStream::Input);
    console.errorIsTerminal = IsTerminal(StandardStream::Error);
    // The terminal's own width, which follows a resize; else COLUMNS, as set by the user.
    console.errorColumns = [&environment] {
        if (const int columns = TerminalColumns(StandardStream::Error); columns > 0) return columns;
        bool number = false;
        const int columns = environment.Variable("COLUMNS").toInt(&number);
        return number && columns > 0 ? columns : 0;
    };
    console.readLine = [&in]() -> std::optional<QString> {
        const QString line = in.readLine();
        if (line.isNull()) return std::nullopt;
        return line;
    };
    console.swedish = IsSwedish({}, localeId);
    console.numbers = NumbersLocale(NumericLocaleName(environment));
    console.catchStopSignals = CatchStopSignals;
    console.stopSignal = CaughtStopSignal;
    return RunCommandLine(arguments, console, services);
}
