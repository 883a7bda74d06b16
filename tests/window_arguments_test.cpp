// SPDX-License-Identifier: GPL-3.0-or-later
// The window program's own arguments: the folder to open with, --help and --version,
// which answer without a display; and the one line it gives when it cannot open one.
#include "gui/window_arguments.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include "core/version.h"
#include "gui/display_failure.h"
#include "printers.h"

namespace {

// A leading slash alone does not make a switch: "/home/me/Music" is taken as the folder, while
// "/SWEDISH", "/lines" and "/swedish" are passed over. Empty arguments and those like "-x" are
// skipped too, and of two folders the first wins, so {"", "-x", "/home/a", "/home/b"} gives
// "/home/a". "--help" does not stop the search for a folder, and "--HELP" is neither help nor a
// folder.
TEST(WindowArguments, FirstPlainArgumentIsTheFolderAndSwitchesAreNot) {
    struct Case {
        QStringList arguments;
        QString folder;
        // The false defaults let a row leave out both flags when it expects neither.
        bool help = false;
        bool version = false;
    };
    // Relative folders are resolved against "/work/here" and cleaned: "../Music/./Pop" becomes
    // "/work/Music/Pop", and a trailing slash is dropped.
    const Case cases[] = {
        {{}, ""},
        {{"/home/me/Music"}, "/home/me/Music"},
        {{"/home/me/Music/"}, "/home/me/Music"},
        {{"Music"}, "/work/here/Music"},
        {{"."}, "/work/here"},
        {{"../Music/./Pop"}, "/work/Music/Pop"},
        {{"/SWEDISH", "/lines", "/English", "My Music"}, "/work/here/My Music"},
        {{"", "-x", "/home/a", "/home/b"}, "/home/a"},
        {{"/swedish"}, ""},
        {{"--help", "/home/a"}, "/home/a", true},
        {{"/SWEDISH", "--version"}, "", false, true},
        {{"--HELP"}, ""},
    };
    for (const Case& c : cases) {
        const WindowArguments parsed = ParseWindowArguments(c.arguments, "/work/here");
        const std::string name = c.arguments.join(" | ").toStdString();
        EXPECT_EQ(parsed.folder, c.folder) << name;
        EXPECT_EQ(parsed.help, c.help) << name;
        EXPECT_EQ(parsed.version, c.version) << name;
    }
}

#ifdef NOMTIDE_WINDOW_PATH
struct Finished {
    // Stays -1 when the program does not finish, so it matches neither status 0 nor status 1.
    int code = -1;
    QString out;
    QString err;
};

// Starts the window program with the display variables of Display, and none other.
Finished RunWithDisplay(const QStringList& arguments, const DisplayEnvironment& display,
                        const QString& locale) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const std::pair<const char*, QString> variables[] = {
        {"DISPLAY", display.display},
        {"WAYLAND_DISPLAY", display.waylandDisplay},
        {"QT_QPA_PLATFORM", display.platform}};
    for (const auto& [name, value] : variables) {
        // Removed first and set again only if not empty, so an empty field means an unset variable
        // and the desktop the tests run on cannot leak into the child.
        environment.remove(QString::fromLatin1(name));
        if (!value.isEmpty()) environment.insert(QString::fromLatin1(name), value);
    }
    // LC_ALL outranks LANG and the other LC_ variables, which the child still inherits.
    environment.insert("LC_ALL", locale);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(NOMTIDE_WINDOW_PATH), arguments);
    // The early return leaves the code at -1; the destructor of QProcess kills a child that is
    // still running.
    if (!process.waitForFinished(30000)) return {};
    Finished result;
    // The exit code has a meaning only after a normal exit, so a crash is reported as -1.
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Starts the window program with no display at all.
Finished RunWithoutDisplay(const QStringList& arguments, const QString& locale = "C.UTF-8") {
    return RunWithDisplay(arguments, {}, locale);
}

// An X display that no server answers on this machine.
QString UnusedXDisplay() {
    // Counts up until no socket file of that number exists: with X4093 present and X4094 absent,
    // the result is ":4094".
    for (int number = 4093;; ++number) {
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) {
            return QStringLiteral(":%1").arg(number);
        }
    }
}

TEST(WindowProgram, HelpAndVersionAnswerWithoutADisplay) {
    const Finished help = RunWithoutDisplay({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out, WindowUsage(false));
    EXPECT_TRUE(help.out.startsWith("Usage: nomtide [FOLDER]")) << help.out.toStdString();
    EXPECT_EQ(help.err, "");

    // With no language switch the locale chooses the language; the next run shows that /ENGLISH
    // outranks a Swedish locale.
    const Finished swedish = RunWithoutDisplay({"--help"}, "sv_SE.UTF-8");
    EXPECT_EQ(swedish.code, 0);
    EXPECT_EQ(swedish.out, WindowUsage(true));
    EXPECT_EQ(RunWithoutDisplay({"/ENGLISH", "--help"}, "sv_SE.UTF-8").out, WindowUsage(false));

    const Finished version = RunWithoutDisplay({"--version"});
    EXPECT_EQ(version.code, 0);
    // The literals are joined at compile time, so NOMTIDE_VERSION has to be a string literal.
    EXPECT_EQ(version.out, "nomtide " NOMTIDE_VERSION "\n");

    // Anything else still needs a display.
    const Finished folder = RunWithoutDisplay({"/tmp"});
    EXPECT_EQ(folder.code, 1);
    EXPECT_EQ(folder.err,
              "nomtide: cannot open the display: none is given (DISPLAY, WAYLAND_DISPLAY); start "
              "the program on a desktop or under xvfb-run\n");
}

// Without a display it can open, whichever the platform, the program says so in one line
// in the interface's language and ends with status 1; it does not abort.
TEST(WindowProgram, ADisplayThatCannotBeOpenedIsOneLineAndStatusOne) {
    // Looked up once, so that the rows and the literal text checked after the loop name the same
    // display.
    const QString missing = UnusedXDisplay();
    struct Case {
        const char* name;
        QStringList arguments;
        // Given both to the child and to DisplayFailureMessage, so the expected line names the
        // very variables the child saw.
        DisplayEnvironment display;
        QString locale;
        bool swedish;
    };
    // Swedish is reached by two ways: the sv_SE locale with no switch, and /SWEDISH under the C
    // locale.
    const Case cases[] = {
        {"none given", {"/tmp"}, {}, "C.UTF-8", false},
        {"none given, Swedish locale", {}, {}, "sv_SE.UTF-8", true},
        {"X, no server", {"/tmp"}, {missing, "", "xcb"}, "C.UTF-8", false},
        {"X, no server, /SWEDISH", {"/SWEDISH"}, {missing, "", "xcb"}, "C.UTF-8", true},
        {"default platform, no server", {}, {missing, "", ""}, "sv_SE.UTF-8", true},
        {"Wayland, no compositor", {}, {"", "nomtide-missing-0", ""}, "C.UTF-8", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Finished finished = RunWithDisplay(c.arguments, c.display, c.locale);
        EXPECT_EQ(finished.code, 1);  // -1 for an abort
        EXPECT_EQ(finished.err, DisplayFailureMessage(c.swedish, c.display));
        // A second line would mean that messages from Qt or its platform plugin had come through
        // beside the program's own.
        EXPECT_EQ(finished.err.count(u'\n'), 1) << finished.err.toStdString();
        EXPECT_EQ(finished.out, "");
    }
    // The loop compares the program with this same function, so the wording itself is pinned here.
    // Variables that are empty are left out of the brackets: WAYLAND_DISPLAY does not appear.
    EXPECT_EQ(DisplayFailureMessage(false, {missing, "", "xcb"}),
              "nomtide: cannot open the display (DISPLAY=" + missing +
                  ", QT_QPA_PLATFORM=xcb); start the program on a desktop or under xvfb-run\n");
    EXPECT_EQ(DisplayFailureMessage(true, {"", "wayland-1", ""}),
              "nomtide: kan inte öppna skärmen (WAYLAND_DISPLAY=wayland-1); starta programmet på "
              "ett skrivbord eller under xvfb-run\n");
}
#endif

// While the guard lives, Qt's other messages wait, and reach the former handler in their
// order when it ends.
std::vector<QString> recordedMessages;
// A Qt message handler is a plain function pointer and can capture nothing, hence the vector at
// namespace scope.
void RecordMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    recordedMessages.push_back(text);
}

TEST(DisplayFailureGuard, OtherMessagesReachTheFormerHandlerWhenItEnds) {
    recordedMessages.clear();
    // Installed before the guard is made, so that this is the former handler to which the guard
    // hands the messages.
    const QtMessageHandler before = qInstallMessageHandler(RecordMessage);
    {
        const DisplayFailureGuard guard(QStringLiteral("never printed\n"));
        qWarning("first");
        qInfo("second");
        EXPECT_TRUE(recordedMessages.empty());
    }
    // The guard has ended, so this one reaches RecordMessage directly, behind the two that were
    // held back.
    qWarning("after");
    qInstallMessageHandler(before);
    EXPECT_EQ(recordedMessages, (std::vector<QString>{"first", "second", "after"}));
}

}  // namespace
