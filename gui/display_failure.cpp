// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/display_failure.h"

#include <QByteArray>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/text/catalogue.h"

namespace {

// One message Qt gave while the guard held them. The context's texts are Qt's literals,
// which outlive the guard.
struct HeldMessage {
    QtMsgType type;
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString text;
};

// Qt takes a plain function as message handler, with no object attached, so the guard and the
// handler share their state through these variables.
QtMessageHandler previousHandler = nullptr;
QByteArray failureLine;
std::vector<HeldMessage> heldMessages;

// Ends the process on a fatal message and queues any other for the guard's destructor to replay.
void HoldOrFail(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // Qt aborts once this returns: the process ends here instead, before any
        // destructor of a half-made application object could run.
        std::fputs(failureLine.constData(), stderr);
        // _Exit need not flush the C streams, so the line is pushed out first.
        std::fflush(stderr);
        std::_Exit(1);
    }
    heldMessages.push_back(
        {type, context.file, context.line, context.function, context.category, text});
}

}  // namespace

DisplayEnvironment DisplayEnvironmentFromProcess() {
    // An unset variable reads as an empty string, so unset and set-but-empty count the same from
    // here on.
    return {qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY"),
            qEnvironmentVariable("QT_QPA_PLATFORM")};
}

bool NamesADisplay(const DisplayEnvironment& environment) {
    // A platform alone is enough, since one such as offscreen needs no display.
    return !environment.display.isEmpty() || !environment.waylandDisplay.isEmpty() ||
           !environment.platform.isEmpty();
}

QString DisplayFailureMessage(bool swedish, const DisplayEnvironment& environment) {
    if (!NamesADisplay(environment)) {
        return Tr(swedish, "DisplayFailure",
                  QT_TRANSLATE_NOOP("DisplayFailure",
                                    "nomtide: cannot open the display: none is given "
                                    "(DISPLAY, WAYLAND_DISPLAY); start the program on a "
                                    "desktop or under xvfb-run\n"));
    }
    QStringList given;
    const std::pair<const char*, const QString*> variables[] = {
        {"DISPLAY", &environment.display},
        {"WAYLAND_DISPLAY", &environment.waylandDisplay},
        {"QT_QPA_PLATFORM", &environment.platform}};
    for (const auto& [name, value] : variables) {
        // With DISPLAY=:5 and QT_QPA_PLATFORM=xcb the list joins to "DISPLAY=:5,
        // QT_QPA_PLATFORM=xcb".
        if (!value->isEmpty()) given.append(QString::fromLatin1(name) + u'=' + *value);
    }
    // The values go in after the translation, so a translated text must keep its %1.
    return Tr(swedish, "DisplayFailure",
              QT_TRANSLATE_NOOP("DisplayFailure",
                                "nomtide: cannot open the display (%1); start the program on "
                                "a desktop or under xvfb-run\n"))
        .arg(given.join(QStringLiteral(", ")));
}

DisplayFailureGuard::DisplayFailureGuard(const QString& message) {
    // The line and the empty list must be ready before the handler is installed, as a message may
    // arrive from then on.
    failureLine = message.toLocal8Bit();
    heldMessages.clear();
    previousHandler = qInstallMessageHandler(HoldOrFail);
}

DisplayFailureGuard::~DisplayFailureGuard() {
    // The old handler comes back before the replay; otherwise messages given during it would be
    // held again.
    qInstallMessageHandler(previousHandler);
    const std::vector<HeldMessage> held = std::move(heldMessages);
    heldMessages.clear();
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(message.file, message.line, message.function,
                                         message.category);
        if (previousHandler) {
            previousHandler(message.type, context, message.text);
        } else {
            // A null previous handler stands for Qt's default one, which is in force again by now
            // and receives the message through this call.
            qt_message_output(message.type, context, message.text);
        }
    }
}
