// The window program: checks that there is a display, records the switches and the
// locale, and runs the main window until it is closed.
#include <QApplication>
#include <QTimer>

#include <cstdio>

#include "core/language.h"
#include "core/locale_id.h"
#include "gui/main_window.h"
#include "gui/pictures.h"

namespace {

bool DisplayAvailable() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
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

    QCoreApplication::setApplicationName(QString::fromLatin1(kSwedishTitle));
    QApplication::setWindowIcon(ApplicationIcon());

    TfrmMain frmMain;
    frmMain.show();
    // Once the window is up: a run that did not finish is offered its undo.
    QTimer::singleShot(0, &frmMain, [&frmMain] { frmMain.OfferUndoOfInterruptedRun(); });
    QApplication::exec();
    return 0;
}
