// SPDX-License-Identifier: GPL-3.0-or-later
// The window on Wayland, under weston's headless compositor started for each test: the
// real program starts quietly with its fixed size, a request to maximise leaves it so,
// and a run driven through the window renames a real tree. Skipped where weston or Qt's
// Wayland plugin is not installed.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>

#include <gtest/gtest.h>

#include "printers.h"
#include "test_tree.h"

namespace {

constexpr auto kSocket = "nomtide-test";

class WaylandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty())
            GTEST_SKIP() << "weston is not installed: install the Debian package weston";
        const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                               QStringLiteral("/platforms/libqwayland-generic.so");
        if (!QFileInfo::exists(plugin))
            GTEST_SKIP() << "Qt's Wayland plugin is not installed: install the Debian package "
                            "qt6-wayland";
        ASSERT_TRUE(runtime_.isValid());
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(QFile::setPermissions(runtime_.path(), QFileDevice::ReadOwner |
                                                               QFileDevice::WriteOwner |
                                                               QFileDevice::ExeOwner));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        weston_.setProcessEnvironment(environment);
        // Its output and that of its shell's clients go to a file, which never fills up.
        weston_.setProcessChannelMode(QProcess::MergedChannels);
        weston_.setStandardOutputFile(runtime_.filePath(QStringLiteral("weston.out")));
        // The protocol log shows what the window asked of the compositor.
        weston_.start(QStringLiteral("weston"),
                      {QStringLiteral("--backend=headless-backend.so"),
                       QStringLiteral("--socket=") + QString::fromLatin1(kSocket),
                       QStringLiteral("--idle-time=0"), QStringLiteral("--no-config"),
                       QStringLiteral("--debug"), QStringLiteral("--logger-scopes=log,proto"),
                       QStringLiteral("--log=") + LogPath()});
        ASSERT_TRUE(weston_.waitForStarted(10000)) << weston_.errorString().toStdString();
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(runtime_.filePath(QString::fromLatin1(kSocket)))) {
            ASSERT_EQ(QProcess::Running, weston_.state())
                << ReadFile(runtime_.filePath(QStringLiteral("weston.out"))).toStdString();
            ASSERT_LT(waited.elapsed(), 20000) << "weston made no socket";
            weston_.waitForFinished(50);
        }
    }
    void TearDown() override {
        if (weston_.state() == QProcess::NotRunning) return;
        weston_.terminate();
        if (!weston_.waitForFinished(10000)) weston_.kill();
        weston_.waitForFinished(10000);
    }

    QString LogPath() const { return runtime_.filePath(QStringLiteral("weston.log")); }

    // The requests, in order, that the client with the application id AppId made of the
    // compositor, as weston's protocol log writes them ("xdg_toplevel@16.set_title(...)").
    QStringList Requests(const QString& appId) const {
        QFile file(LogPath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        const QRegularExpression request(QStringLiteral(R"(\] client (\S+) rq (.*)$)"));
        QString client;
        for (const QString& line : lines) {
            const QRegularExpressionMatch m = request.match(line);
            if (m.hasMatch() &&
                m.captured(2).contains(QStringLiteral(".set_app_id(\"%1\")").arg(appId)))
                client = m.captured(1);
        }
        QStringList requests;
        for (const QString& line : lines) {
            const QRegularExpressionMatch m = request.match(line);
            if (m.hasMatch() && !client.isEmpty() && m.captured(1) == client)
                requests.append(m.captured(2));
        }
        return requests;
    }

    // A program that opens its windows on this compositor, its settings and journals
    // kept in a home of its own.
    void Prepare(QProcess& program) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME", "XDG_STATE_HOME",
                                 "QT_WAYLAND_DISABLE_WINDOWDECORATION"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLatin1(kSocket));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        environment.insert(QStringLiteral("HOME"), home_.path());
        program.setProcessEnvironment(environment);
    }

    QTemporaryDir runtime_;
    QTemporaryDir home_;
    QProcess weston_;
};

TEST_F(WaylandTest, ProgramStartsQuietlyWithItsFixedSizeAndTitle) {
    QTemporaryDir tree;
    ASSERT_TRUE(tree.isValid());
    QProcess program;
    Prepare(program);
    program.start(QStringLiteral(NOMTIDE_WINDOW_PATH), {tree.path(), QStringLiteral("/ENGLISH")});
    ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
    // Until the window has given the compositor its first picture, once configured.
    const auto drawn = [this] {
        const QStringList requests = Requests(QStringLiteral("nomtide"));
        const auto acked = std::find_if(requests.begin(), requests.end(), [](const QString& r) {
            return r.contains(QStringLiteral(".ack_configure("));
        });
        return std::any_of(acked, requests.end(), [](const QString& r) {
            return r.contains(QStringLiteral(".attach(wl_buffer@"));
        });
    };
    QElapsedTimer waited;
    waited.start();
    while (!drawn()) {
        ASSERT_EQ(QProcess::Running, program.state())
            << program.readAllStandardError().toStdString();
        ASSERT_LT(waited.elapsed(), 30000) << "the window was never drawn";
        program.waitForReadyRead(100);
    }
    // Time for anything it would print once shown.
    program.waitForFinished(1000);
    EXPECT_EQ(QProcess::Running, program.state());
    program.terminate();
    program.waitForFinished(10000);
    EXPECT_EQ("", program.readAllStandardError().toStdString());

    // One window, as large as it may be small, with its title.
    const QStringList requests = Requests(QStringLiteral("nomtide"));
    const QRegularExpression limit(QStringLiteral(R"(^xdg_toplevel@\d+\.set_(min|max)_size(.*)$)"));
    QStringList limits;
    for (const QString& request : requests) {
        const QRegularExpressionMatch m = limit.match(request);
        if (m.hasMatch()) limits.append(m.captured(1) + u' ' + m.captured(2));
    }
    ASSERT_EQ(2, limits.size()) << limits.join(u',').toStdString();
    EXPECT_TRUE(limits[0].startsWith(QStringLiteral("min ("))) << limits[0].toStdString();
    EXPECT_EQ(limits[0].mid(4), limits[1].mid(4)) << limits.join(u',').toStdString();
    EXPECT_EQ(1, requests
                     .filter(QRegularExpression(
                         QStringLiteral(R"(^xdg_toplevel@\d+\.set_title\("Lumo-Nomtide \d)")))
                     .size())
        << requests.join(u'\n').toStdString();
}

TEST_F(WaylandTest, RunThroughTheWindowRenamesTheTree) {
    QTemporaryDir tree;
    ASSERT_TRUE(tree.isValid());
    MakeTree(tree.path(), {"Music/ABBA/Waterloo.MP3", "Music/Cover.JPG", "README.TXT"});
    QProcess run;
    Prepare(run);
    run.start(QStringLiteral(NOMTIDE_WAYLAND_RUN_PATH), {tree.path()});
    ASSERT_TRUE(run.waitForStarted(10000)) << run.errorString().toStdString();
    ASSERT_TRUE(run.waitForFinished(120000));
    const QString output = QString::fromUtf8(run.readAllStandardOutput());
    const QString errors = QString::fromUtf8(run.readAllStandardError());
    EXPECT_EQ(0, run.exitCode()) << output.toStdString() << errors.toStdString();
    EXPECT_EQ("", errors.toStdString());

    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ("platform wayland", lines[0]);
    const QRegularExpressionMatch fixed =
        QRegularExpression(QStringLiteral(R"(^fixed (\d+) (\d+) (\d+) (\d+) (\d+) (\d+)$)"),
                           QRegularExpression::MultilineOption)
            .match(output);
    ASSERT_TRUE(fixed.hasMatch()) << output.toStdString();
    EXPECT_EQ(fixed.captured(1), fixed.captured(3));
    EXPECT_EQ(fixed.captured(2), fixed.captured(4));
    EXPECT_EQ(fixed.captured(1), fixed.captured(5));
    EXPECT_EQ(fixed.captured(2), fixed.captured(6));
    // Asked to maximise as the maximise button of its title bar asks, before the dialogs
    // and over the Confirm dialog, the window stays unmaximised at its fixed size, still
    // connected, and the dialog open: the run goes on.
    const QRegularExpression maximise(QStringLiteral(R"(^maximise (\d+) (\d+) (\d)$)"),
                                      QRegularExpression::MultilineOption);
    int maximised = 0;
    for (QRegularExpressionMatchIterator it = maximise.globalMatch(output); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        EXPECT_EQ(fixed.captured(5) + u' ' + fixed.captured(6) + QStringLiteral(" 0"),
                  m.captured(1) + u' ' + m.captured(2) + u' ' + m.captured(3));
        ++maximised;
    }
    EXPECT_EQ(2, maximised) << output.toStdString() << errors.toStdString();
    EXPECT_EQ(2, ReadFile(LogPath()).count(".set_maximized()"));
    // weston draws no decoration for its clients: the title bar is Qt's own.
    const QRegularExpressionMatch frame =
        QRegularExpression(QStringLiteral(R"(^frame (\d+) (\d+) (\d+) (\d+)$)"),
                           QRegularExpression::MultilineOption)
            .match(output);
    ASSERT_TRUE(frame.hasMatch()) << output.toStdString();
    EXPECT_GT(frame.captured(2).toInt(), frame.captured(4).toInt());
    // The compositor places the window; it asks for no place of its own.
    EXPECT_TRUE(lines.contains(QStringLiteral("at 0 0"))) << output.toStdString();
    // The About box, the folder dialog, the question (over which the window was asked to
    // maximise) and the Done box, each shown and answered.
    EXPECT_TRUE(output.contains(QStringLiteral("dialog About Lumo-Nomtide ")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QRegularExpression(QStringLiteral(
        "dialog Browse\nmaximise \\d+ \\d+ 0\ndialog Confirm\ndialog Information\n"))))
        << output.toStdString();
    EXPECT_TRUE(lines.endsWith(QStringLiteral("ended"))) << output.toStdString();

    // Each file keeps what it held under its new name.
    EXPECT_EQ(
        QStringList({"music/", "music/abba/", "music/abba/waterloo.mp3=Music/ABBA/Waterloo.MP3",
                     "music/cover.jpg=Music/Cover.JPG", "readme.txt=README.TXT"}),
        Snapshot(tree.path()));
}

}  // namespace
