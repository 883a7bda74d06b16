// SPDX-License-Identifier: GPL-3.0-or-later
// Started by wayland_test under a Wayland compositor: makes the window as the program
// does, on the platform the environment names; asks it to maximise; opens the About box
// and the folder dialog (closed with OK and Cancel); then lowers the case of every name
// below FOLDER with Recursive ticked, pressing Run and answering Yes (after asking the
// window to maximise again) and OK in the real Confirm dialog and Done box. Prints on standard
// output what the test checks:
//   platform NAME
//   fixed MIN_W MIN_H MAX_W MAX_H W H      the window's size limits and size, once shown
//   at X Y                                 where Qt has the window's inside, its frame
//                                          not counted
//   frame LEFT TOP RIGHT BOTTOM            the decoration's margins around the window
//   maximise W H MAXIMISED                 the window's size, and 1 if it is maximised,
//                                          once asked to maximise as the maximise button
//                                          of Qt's title bar asks and shown again: once
//                                          before the About box, once over the Confirm
//                                          dialog
//   dialog TITLE                           each modal dialog answered, in order
//   ended                                  the run ended within a minute
//   wayland_window_run FOLDER
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include <cstdio>

#include "core/settings/language.h"
#include "core/settings/settings.h"
#include "gui/confirm_plan.h"
#include "gui/controls.h"
#include "gui/main_window.h"
#include "platform/services.h"
#include "window_work.h"

namespace {

void Print(const QString& line) {
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Asks Window to maximise as the maximise button of Qt's title bar does, toggling the
// maximised state of its QWindow (the compositor would answer with the size of the
// screen), and prints the maximise line once the window is shown again; false if it is
// not.
bool AskToMaximise(QWidget& window) {
    QWindow* handle = window.windowHandle();
    handle->setWindowStates(handle->windowStates() ^ Qt::WindowMaximized);
    QTest::qWait(500);
    if (!QTest::qWaitForWindowExposed(&window, 10000)) {
        std::fputs("wayland_window_run: the window was not shown after maximising\n", stderr);
        return false;
    }
    const bool maximised =
        window.isMaximized() || handle->windowStates().testFlag(Qt::WindowMaximized);
    Print(QStringLiteral("maximise %1 %2 %3")
              .arg(window.width())
              .arg(window.height())
              .arg(maximised ? 1 : 0));
    return true;
}

// Answers the modal dialog that is open, if any: Yes to the Confirm dialog, OK to a box,
// Cancel to the folder dialog. Over the first Confirm dialog, asks Window to maximise
// first and answers at the next call.
void AnswerOpenDialog(QWidget& window, bool& maximisedOverConfirm) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    if (auto* confirm = dynamic_cast<ConfirmPlanDialog*>(modal)) {
        if (!maximisedOverConfirm) {
            maximisedOverConfirm = true;
            AskToMaximise(window);
            return;
        }
        Print(QStringLiteral("dialog ") + confirm->windowTitle());
        confirm->YesButton()->click();
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        Print(QStringLiteral("dialog ") + box->windowTitle());
        box->button(QMessageBox::Ok) != nullptr ? box->button(QMessageBox::Ok)->click()
                                                : box->reject();
    } else if (auto* folders = qobject_cast<QFileDialog*>(modal)) {
        Print(QStringLiteral("dialog ") + folders->windowTitle());
        folders->reject();
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fputs("usage: wayland_window_run FOLDER\n", stderr);
        return 2;
    }
    Print(QStringLiteral("platform ") + QGuiApplication::platformName());
    // The window starts as designed and leaves no settings behind.
    QTemporaryDir settings;
    SetSettingsPathOverride(settings.filePath(QStringLiteral("nomtide.INI")));
    SetStartupEnvironment({QStringLiteral("/ENGLISH")}, 1033);

    TfrmMain window(SystemServices());
    window.txtFolder->setText(arguments[1]);
    window.cbRecursive->setChecked(true);
    window.rgCase->SetItemIndex(1);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 10000)) {
        std::fputs("wayland_window_run: the window was not shown\n", stderr);
        return 1;
    }
    Print(QStringLiteral("fixed %1 %2 %3 %4 %5 %6")
              .arg(window.minimumWidth())
              .arg(window.minimumHeight())
              .arg(window.maximumWidth())
              .arg(window.maximumHeight())
              .arg(window.width())
              .arg(window.height()));
    Print(QStringLiteral("at %1 %2").arg(window.geometry().x()).arg(window.geometry().y()));
    const QMargins frame = window.windowHandle()->frameMargins();
    Print(QStringLiteral("frame %1 %2 %3 %4")
              .arg(frame.left())
              .arg(frame.top())
              .arg(frame.right())
              .arg(frame.bottom()));

    if (!AskToMaximise(window)) return 1;

    QTimer answer;
    bool maximisedOverConfirm = false;
    QObject::connect(&answer, &QTimer::timeout,
                     [&] { AnswerOpenDialog(window, maximisedOverConfirm); });
    answer.start(50);
    window.mnuMainHelpAbout->trigger();
    window.btnBrowse->click();
    const bool ended = AwaitWork(window, [&] { QTest::mouseClick(window.btnRun, Qt::LeftButton); });
    if (ended) Print(QStringLiteral("ended"));
    return ended ? 0 : 1;
}
