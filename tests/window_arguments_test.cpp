// The window program's own arguments: the folder to open with, --help and --version,
// which answer without a display.
#include "gui/window_arguments.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include "core/version.h"
#include "printers.h"

namespace {

TEST(WindowArguments, FirstPlainArgumentIsTheFolderAndSwitchesAreNot) {
    struct Case {
        QStringList arguments;
        QString folder;
        bool help = false;
        bool version = false;
    };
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
    int code = -1;
    QString out;
    QString err;
};

// Starts the window program with no display at all.
Finished RunWithoutDisplay(const QStringList& arguments, const QString& locale = "C.UTF-8") {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    environment.insert("LC_ALL", locale);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(NOMTIDE_WINDOW_PATH), arguments);
    if (!process.waitForFinished(30000)) return {};
    Finished result;
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

TEST(WindowProgram, HelpAndVersionAnswerWithoutADisplay) {
    const Finished help = RunWithoutDisplay({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out, WindowUsage(false));
    EXPECT_TRUE(help.out.startsWith("Usage: nomtide [FOLDER]")) << help.out.toStdString();
    EXPECT_EQ(help.err, "");

    const Finished swedish = RunWithoutDisplay({"--help"}, "sv_SE.UTF-8");
    EXPECT_EQ(swedish.code, 0);
    EXPECT_EQ(swedish.out, WindowUsage(true));
    EXPECT_EQ(RunWithoutDisplay({"/ENGLISH", "--help"}, "sv_SE.UTF-8").out, WindowUsage(false));

    const Finished version = RunWithoutDisplay({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "nomtide " NOMTIDE_VERSION "\n");

    // Anything else still needs a display.
    const Finished folder = RunWithoutDisplay({"/tmp"});
    EXPECT_EQ(folder.code, 1);
    EXPECT_TRUE(folder.err.startsWith("nomtide: no display found")) << folder.err.toStdString();
}
#endif

}  // namespace
