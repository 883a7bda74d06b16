// SPDX-License-Identifier: GPL-3.0-or-later
// The window program: builds the services of this system, answers --help and --version,
// opens the display (or says in one line that it cannot), records the switches and the
// locale, and runs the main window until it is closed.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <optional>

#include "core/settings/language.h"
#include "core/settings/locale_id.h"
#include "gui/display_failure.h"
#include "gui/main_window.h"
#include "gui/pictures.h"
#include "gui/qt_translations.h"
#include "gui/window_arguments.h"
#include "platform/runtime_folder.h"
#include "platform/services.h"

namespace {

// The name of the desktop entry and of the window class that desktops match to it.
constexpr auto kDesktopName = "nomtide";

// On X11 the class of every window is the application name at the time the first
// native window is made, and that name becomes the window's title later; so a first,
// hidden window is made while the name is still the desktop name.
void FixWindowClass() {
    QCoreApplication::setApplicationName(QString::fromLatin1(kDesktopName));
    QWindow first;
    first.create();
}

}  // namespace

int main(int argc, char** argv) {
    const Services services = SystemServices();
    QStringList given;
    for (int i = 1; i < argc; ++i) given.append(QString::fromLocal8Bit(argv[i]));
    const WindowArguments start = ParseWindowArguments(given, QDir::currentPath());
    if (start.help || start.version) {
        const QString text =
            start.help
                ? WindowUsage(IsSwedish(given, LocaleIdFromEnvironment(services.environment)))
                : WindowVersion();
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    const DisplayEnvironment display = DisplayEnvironmentFromProcess();
    const QString displayFailure = DisplayFailureMessage(
        IsSwedish(given, LocaleIdFromEnvironment(services.environment)), display);
    if (!NamesADisplay(display)) {
        std::fputs(displayFailure.toLocal8Bit().constData(), stderr);
        return 1;
    }
    // Qt's platform set-up asks for the runtime folder, and warns where none is set.
    SetRuntimeFolderIfUnset();
    std::optional<DisplayFailureGuard> guard(std::in_place, displayFailure);
    QApplication application(argc, argv);
    guard.reset();
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    SetStartupEnvironment(arguments, LocaleIdFromEnvironment(services.environment));
    InstallQtTranslations(IsSwedish());

    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopName));
    FixWindowClass();
    QCoreApplication::setApplicationName(QString::fromLatin1(kSwedishTitle));
    QApplication::setWindowIcon(ApplicationIcon());

    TfrmMain frmMain(services);
    // Like a typed folder, it reaches the settings only when the window closes.
    if (!start.folder.isEmpty()) frmMain.txtFolder->setText(start.folder);
    frmMain.show();
    // Once the window is up: a run that did not finish is offered its undo.
    QTimer::singleShot(0, &frmMain, [&frmMain] { frmMain.OfferUndoOfInterruptedRun(); });
    QApplication::exec();
    return 0;
}
