// The window program: answers --help and --version, checks that there is a display,
// records the switches and the locale, and runs the main window until it is closed.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <QWindow>

#include <cstdio>

#include "core/language.h"
#include "core/locale_id.h"
#include "gui/main_window.h"
#include "gui/pictures.h"
#include "gui/qt_translations.h"
#include "gui/window_arguments.h"

namespace {

// The name of the desktop entry and of the window class that desktops match to it.
constexpr auto kDesktopName = "nomtide";

bool DisplayAvailable() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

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
    QStringList given;
    for (int i = 1; i < argc; ++i) given.append(QString::fromLocal8Bit(argv[i]));
    const WindowArguments start = ParseWindowArguments(given, QDir::currentPath());
    if (start.help || start.version) {
        const QString text =
            start.help ? WindowUsage(IsSwedish(given, LocaleIdFromEnvironment())) : WindowVersion();
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!DisplayAvailable()) {
        std::fputs(
            "nomtide: no display found (DISPLAY is not set); start it on a desktop or under "
            "xvfb-run\n",
            stderr);
        return 1;
    }
    QApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    SetStartupEnvironment(arguments, LocaleIdFromEnvironment());
    InstallQtTranslations(IsSwedish());

    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopName));
    FixWindowClass();
    QCoreApplication::setApplicationName(QString::fromLatin1(kSwedishTitle));
    QApplication::setWindowIcon(ApplicationIcon());

    TfrmMain frmMain;
    // Like a typed folder, it reaches the settings only when the window closes.
    if (!start.folder.isEmpty()) frmMain.txtFolder->setText(start.folder);
    frmMain.show();
    // Once the window is up: a run that did not finish is offered its undo.
    QTimer::singleShot(0, &frmMain, [&frmMain] { frmMain.OfferUndoOfInterruptedRun(); });
    QApplication::exec();
    return 0;
}
