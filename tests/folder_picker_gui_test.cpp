// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "core/settings/language.h"
#include "gui/folder_picker.h"
#include "gui/main_window.h"
#include "message_box_recorder.h"
#include "platform/services.h"
#include "printers.h"

namespace {

// Tests how a folder is chosen, from the request that is built up to the dialog on the screen. The
// first fixture installs a recording selector, so BrowseForFolder and the window's browse button
// run without any dialog, and their requests and results can be compared with tables. The second
// leaves the selector empty and drives the real QFileDialog from a timer, because the click that
// opens it returns only after it closes. The selector and the start-up environment are global to
// the process, so each fixture sets them before a test and resets the environment after it.
constexpr FolderSelectOptions kBrowseOptions{true, true};

// A real folder tree, and a stand-in for the dialog that records every request and
// gives the answer it was told to give.
class FolderPickerTest : public ::testing::Test {
  protected:
    // Builds one of each thing a path can name: a folder, a nested folder, a plain file and a link
    // to a folder. The environment is pinned to English with locale 0, so that titles do not
    // depend on the machine.
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        ASSERT_TRUE(QDir(tmp_.path()).mkpath(QStringLiteral("Photos/2021")));
        QFile file(Path("{tmp}/notes.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // QFile::link takes the target first and the new name second, so to-photos becomes the
        // link and Photos stays the real folder.
        ASSERT_TRUE(QFile::link(Path("{tmp}/Photos"), Path("{tmp}/to-photos")));
        SetStartupEnvironment({QStringLiteral("/ENGLISH")}, 0);
        // The request is stored before the answer is given, so a test can check what was asked
        // even when the answer is a cancel. The answer is read at call time, which lets a test
        // change it between cases.
        SetFolderSelector([this](const FolderSelectRequest& request) {
            requests_.push_back(request);
            return answer_;
        });
    }
    void TearDown() override {
        // The installed selector holds a pointer to this fixture, so it must go before the fixture
        // is destroyed, or a later call would use a dead object.
        SetFolderSelector(nullptr);
        SetStartupEnvironment({}, 0);
    }
    // "{tmp}" in Text replaced by the temporary folder.
    QString Path(const char* text) const {
        return QString::fromUtf8(text).replace(QStringLiteral("{tmp}"), tmp_.path());
    }

    QTemporaryDir tmp_;
    // Empty stands for a cancelled dialog, which is also what a test gets when it sets nothing.
    std::optional<QString> answer_;
    // Grows by one with each call of the selector. The tests clear it per case, so that a size of
    // 1 proves a single request.
    std::vector<FolderSelectRequest> requests_;
};

TEST_F(FolderPickerTest, PreselectsExistingFoldersAndAddsTheSeparatorToEveryAnswer) {
    const std::optional<const char*> kCancel;
    // Two rules run through the table. Only an existing folder is preselected, so a missing path
    // or a file gives an empty preselection. A cancel gives back the initial text, still with a
    // separator: {tmp}/missing is not preselected, yet comes back as {tmp}/missing/. An empty
    // field stays empty, and a separator already present is not doubled.
    const struct {
        const char* initial;
        std::optional<const char*> answer;  // nullopt: the user cancels
        const char* preselected;
        const char* expected;
    } cases[] = {
        {"{tmp}/Photos", "{tmp}/Photos/2021", "{tmp}/Photos", "{tmp}/Photos/2021/"},
        {"{tmp}/Photos", "{tmp}/Photos", "{tmp}/Photos", "{tmp}/Photos/"},
        {"{tmp}/Photos", kCancel, "{tmp}/Photos", "{tmp}/Photos/"},
        {"{tmp}/Photos/", kCancel, "{tmp}/Photos/", "{tmp}/Photos/"},
        {"{tmp}/to-photos", kCancel, "{tmp}/to-photos", "{tmp}/to-photos/"},
        {"{tmp}/missing", kCancel, "", "{tmp}/missing/"},
        {"{tmp}/notes.txt", kCancel, "", "{tmp}/notes.txt/"},
        {"{tmp}/missing", "{tmp}/Photos", "", "{tmp}/Photos/"},
        {"no folder at all", kCancel, "", "no folder at all/"},
        {"", kCancel, "", ""},
        {"", "{tmp}", "", "{tmp}/"},
        // The top of the file system already ends in a separator.
        {"/", kCancel, "/", "/"},
        {"", "/", "", "/"},
        {"{tmp}/Photos", "/", "{tmp}/Photos", "/"},
        // A confirmation without a path must not empty the field.
        {"{tmp}/Photos", "", "{tmp}/Photos", "{tmp}/Photos/"},
    };
    for (const auto& c : cases) {
        const QString initial = Path(c.initial);
        SCOPED_TRACE(std::string("initial \"") + c.initial + "\", answer " +
                     (c.answer ? std::string("\"") + *c.answer + "\"" : "cancel"));
        requests_.clear();
        // Keeps a cancel apart from a confirmation with an empty path: the first becomes nullopt,
        // the second an optional that holds an empty string.
        answer_ = c.answer ? std::optional<QString>(Path(*c.answer)) : std::nullopt;

        EXPECT_EQ(Path(c.expected), BrowseForFolder(initial, QString()));

        // Has to be an ASSERT, since front() on an empty vector is undefined.
        ASSERT_EQ(1u, requests_.size());
        const FolderSelectRequest& request = requests_.front();
        EXPECT_EQ(Path(c.preselected), request.preselected);
        EXPECT_EQ(QStringLiteral("Browse"), request.title);
        EXPECT_EQ(QString(), request.root);
        EXPECT_TRUE(request.options == kBrowseOptions);
        EXPECT_EQ(nullptr, request.parent);
    }
}

TEST_F(FolderPickerTest, TitleFollowsTheLanguageAndRootIsPassedOn) {
    // A language argument wins over the locale: /SWEDISH with 1033 gives the Swedish title and
    // /ENGLISH with 1053 the English one. Without an argument the locale decides, and 0 falls back
    // to English.
    const struct {
        QStringList arguments;
        std::uint32_t localeId;
        const char* title;
    } cases[] = {
        {{QStringLiteral("/SWEDISH")}, 1033, "Bläddra"},
        {{QStringLiteral("/ENGLISH")}, 1053, "Browse"},
        {{}, 1053, "Bläddra"},
        {{}, 0, "Browse"},
    };
    for (const auto& c : cases) {
        SetStartupEnvironment(c.arguments, c.localeId);
        requests_.clear();
        // The result is ignored because answer_ is still empty and the selector cancels; only the
        // recorded request matters here.
        BrowseForFolder(QString(), Path("{tmp}"));
        ASSERT_EQ(1u, requests_.size()) << c.title;
        EXPECT_EQ(QString::fromUtf8(c.title), requests_.front().title) << c.title;
        EXPECT_EQ(tmp_.path(), requests_.front().root) << c.title;
    }
}

// Checks the path from the text field through the button and back into the field. The window is
// never shown, as a programmatic click does not need it.
TEST_F(FolderPickerTest, BrowseButtonRewritesTheFolderField) {
    TfrmMain window{SystemServices()};
    const struct {
        const char* before;
        std::optional<const char*> answer;
        const char* preselected;
        const char* after;
    } cases[] = {
        {"{tmp}/Photos", std::nullopt, "{tmp}/Photos", "{tmp}/Photos/"},
        {"{tmp}/Photos/", "{tmp}/Photos/2021", "{tmp}/Photos/", "{tmp}/Photos/2021/"},
        {"", std::nullopt, "", ""},
        {"{tmp}/missing", std::nullopt, "", "{tmp}/missing/"},
    };
    for (const auto& c : cases) {
        requests_.clear();
        answer_ = c.answer ? std::optional<QString>(Path(*c.answer)) : std::nullopt;
        window.txtFolder->setText(Path(c.before));
        // click() runs the connected slots before it returns, so the field already holds the
        // result on the next line.
        window.btnBrowse->click();
        EXPECT_EQ(Path(c.after), window.txtFolder->text()) << c.before;
        ASSERT_EQ(1u, requests_.size()) << c.before;
        EXPECT_EQ(Path(c.preselected), requests_.front().preselected) << c.before;
    }
}

// The offset inside the screen is halved and rounded before the screen's origin is added. For a
// width of 601 on the screen at -1280, (1280 - 601) / 2 gives 339, and -1280 + 339 is -941;
// rounding the sum -940.5 toward zero would give -940 instead. For the 801x603 window the halves
// of -1 and -3 become 0 and -1, where rounding down would give -1 and -2.
TEST(CentredTopLeft, CentresOnTheScreenRoundingHalvesTowardZero) {
    const struct {
        QRect screen;
        QSize size;
        QPoint expected;
    } cases[] = {
        {{0, 0, 800, 600}, {400, 300}, {200, 150}},
        {{0, 0, 800, 600}, {401, 301}, {199, 149}},
        {{1920, 0, 1280, 1024}, {600, 400}, {2260, 312}},
        {{-1280, -200, 1280, 1024}, {601, 399}, {-941, 112}},
        // A window larger than the screen: the negative half rounds toward zero too.
        {{0, 0, 800, 600}, {801, 603}, {0, -1}},
        {{0, 0, 800, 600}, {1000, 600}, {-100, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, CentredTopLeft(c.screen, c.size))
            << c.screen.x() << "," << c.screen.y() << " " << c.screen.width() << "x"
            << c.screen.height() << " window " << c.size.width() << "x" << c.size.height();
    }
}

// The real dialog on the offscreen platform, opened from the shown main window.
class RealFolderDialogTest : public ::testing::Test {
  protected:
    // The window is a member and so already exists when this runs; the language and the settings
    // path only have to be in place before a dialog opens.
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        ASSERT_TRUE(QDir(tmp_.path()).mkpath(QStringLiteral("Photos/2021")));
        QFile file(tmp_.path() + QStringLiteral("/notes.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The dialog keeps its history in the user's settings: keep it in the sandbox.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp_.path());
        // setPath covers one format at a time, so the INI format needs its own call.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, tmp_.path());
        SetStartupEnvironment({QStringLiteral("/ENGLISH")}, 0);
        SetFolderSelector(nullptr);
        // Away from the centre, so that a dialog centred on its owner is not also centred
        // on the screen.
        window_.move(window_.screen()->geometry().topLeft());
        window_.show();
    }
    void TearDown() override { SetStartupEnvironment({}, 0); }

    // Runs Inspect on the folder dialog as soon as it is open; fails when none opens.
    void WhenDialogOpens(std::function<void(QFileDialog*)> inspect) {
        // Must be called before the click that opens the dialog, since that click blocks. The
        // timer then fires inside the dialog's own event loop, and Inspect has to close the dialog
        // or the click never returns.
        tries_ = 0;
        poll_.setInterval(10);
        // Drops the callback of an earlier call, which would otherwise fire as well and might
        // refer to locals that are gone.
        QObject::disconnect(&poll_, nullptr, nullptr, nullptr);
        QObject::connect(&poll_, &QTimer::timeout, [this, inspect] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog != nullptr && dialog->isVisible()) {
                // Stopped before Inspect runs, because Inspect may process events itself and a
                // further tick would enter it again.
                poll_.stop();
                inspect(dialog);
            } else if (++tries_ > 500) {
                // Reached on the 501st tick without a visible folder dialog, after about five
                // seconds at 10 ms a tick.
                poll_.stop();
                ADD_FAILURE() << "no folder dialog opened";
            }
        });
        poll_.start();
    }

    // A click on the Run button that comes through the window system, as a user's does,
    // so that a modal dialog can block it.
    void ClickRun() {
        // The window handle exists only once the window has been shown, which SetUp does. The
        // button's centre is mapped to window coordinates because the event goes to the window,
        // not to the button.
        QTest::mouseClick(window_.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          window_.btnRun->mapTo(&window_, window_.btnRun->rect().center()));
    }

    // Declared before the window, so the folder is removed only after the window is destroyed.
    QTemporaryDir tmp_;
    TfrmMain window_{SystemServices()};
    QTimer poll_;
    int tries_ = 0;
};

TEST_F(RealFolderDialogTest, OpensModalCentredShowingFoldersOnlyAndCancels) {
    const QString photos = tmp_.path() + QStringLiteral("/Photos");
    window_.txtFolder->setText(photos);
    QSignalSpy runClicks(window_.btnRun, &QPushButton::clicked);
    MessageBoxRecorder boxes(false);  // the run that the click starts asks, and is told No
    // The expectations sit in the callback, so this flag proves that they were reached at all.
    bool inspected = false;
    WhenDialogOpens([&](QFileDialog* dialog) {
        inspected = true;
        EXPECT_EQ(QStringLiteral("Browse"), dialog->windowTitle());
        EXPECT_TRUE(dialog->isModal());
        EXPECT_EQ(Qt::ApplicationModal, dialog->windowModality());
        EXPECT_EQ(&window_, dialog->parentWidget());
        EXPECT_EQ(QFileDialog::Directory, dialog->fileMode());
        EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_FALSE(dialog->filter().testFlag(QDir::Files));
        auto* newFolder = dialog->findChild<QToolButton*>(QStringLiteral("newFolderButton"));
        EXPECT_TRUE(newFolder != nullptr && newFolder->isVisible() && newFolder->isEnabled());

        // The preselected folder is selected in its parent folder.
        EXPECT_EQ(tmp_.path(), dialog->directory().absolutePath());
        EXPECT_EQ(QStringList{photos}, dialog->selectedFiles());

        // Centres are whole pixels, so an odd difference in size can shift them by one; hence the
        // tolerance of 1 in each direction.
        const QPoint screenCentre = window_.screen()->geometry().center();
        const QPoint dialogCentre = dialog->frameGeometry().center();
        EXPECT_LE(std::abs(screenCentre.x() - dialogCentre.x()), 1)
            << screenCentre.x() << " " << dialogCentre.x();
        EXPECT_LE(std::abs(screenCentre.y() - dialogCentre.y()), 1)
            << screenCentre.y() << " " << dialogCentre.y();
        // The main window takes no input while the dialog is open.
        ClickRun();
        EXPECT_EQ(0, runClicks.count());
        // Ends the dialog's event loop, which lets the click on the browse button below return
        // with a cancel.
        dialog->reject();
    });
    window_.btnBrowse->click();
    EXPECT_TRUE(inspected);
    // The same click now counts, which shows that the zero inside the dialog came from the modal
    // block and not from a click that missed the button.
    ClickRun();
    EXPECT_EQ(1, runClicks.count());
    EXPECT_EQ(photos + u'/', window_.txtFolder->text());
    EXPECT_EQ(nullptr, QApplication::activeModalWidget());
}

TEST_F(RealFolderDialogTest, ConfirmingGivesThePreselectedFolderWithOneSeparator) {
    const struct {
        QString before;
        QString after;
    } cases[] = {
        {tmp_.path() + QStringLiteral("/Photos/2021/.."), tmp_.path() + QStringLiteral("/Photos/")},
        {QStringLiteral("/"), QStringLiteral("/")},
    };
    for (const auto& c : cases) {
        window_.txtFolder->setText(c.before);
        // accept() is protected in QFileDialog but public in QDialog. The cast makes the call
        // compile, and virtual dispatch still runs the file dialog's own version.
        WhenDialogOpens([](QFileDialog* dialog) { static_cast<QDialog*>(dialog)->accept(); });
        window_.btnBrowse->click();
        EXPECT_EQ(c.after, window_.txtFolder->text()) << c.before.toStdString();
    }
}

TEST_F(RealFolderDialogTest, RootKeepsTheDialogInsideItsTree) {
    const QString photos = tmp_.path() + QStringLiteral("/Photos");
    FolderSelectRequest request;
    request.title = QStringLiteral("Browse");
    request.root = photos;
    request.options = kBrowseOptions;
    std::optional<QString> answer;
    WhenDialogOpens([&](QFileDialog* dialog) {
        EXPECT_EQ(photos, dialog->directory().absolutePath());
        auto* up = dialog->findChild<QToolButton*>(QStringLiteral("toParentButton"));
        EXPECT_NE(nullptr, up);
        // Checked with an if and not an ASSERT, because leaving the callback early would skip
        // accept() and keep the modal dialog open.
        if (up != nullptr) up->click();
        EXPECT_EQ(photos, dialog->directory().absolutePath());
        static_cast<QDialog*>(dialog)->accept();
    });
    // Calls the dialog function directly, so the answer is compared as it comes, without the
    // separator that BrowseForFolder adds. With nothing preselected, confirming gives the root
    // itself.
    answer = SelectFolderInDialog(request);
    EXPECT_EQ(std::optional<QString>(photos), answer);
}

// Qt's offscreen platform has two screens only when asked at start-up, so on one
// screen the test runs itself again in a child process that has two.
TEST(RealFolderDialogOnTwoScreens, CentresOnTheScreenThatHoldsTheMainWindow) {
    const QString childMarker = QStringLiteral("NOMTIDE_TWO_SCREENS");
    if (QGuiApplication::screens().size() < 2) {
        // The marker is set only for the child. If the child still has one screen it fails here
        // instead of starting another child, and so on without end.
        ASSERT_FALSE(qEnvironmentVariableIsSet(childMarker.toUtf8().constData()))
            << "the offscreen platform did not give two screens";
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        QFile config(tmp.path() + QStringLiteral("/screens.json"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(R"({"screens": [
            {"name": "left", "x": 0, "y": 0, "width": 800, "height": 600},
            {"name": "right", "x": 800, "y": 0, "width": 1280, "height": 1024}]})");
        config.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                           QStringLiteral("offscreen:configfile=") + config.fileName());
        environment.insert(childMarker, QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(environment);
        // Merges the error output into the normal one, so that a failure in the child shows whole
        // in the parent's message.
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=RealFolderDialogOnTwoScreens.*")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(0, child.exitCode()) << output.toStdString();
        // An exit code of 0 alone would not do, since a filter that matches no test can also end
        // with 0.
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test.")))
            << output.toStdString();
        return;
    }

    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path());
    SetFolderSelector(nullptr);
    QScreen* right = QGuiApplication::screens().at(1);
    TfrmMain window{SystemServices()};
    // Placed just inside the right screen's corner, away from its centre, so that a dialog centred
    // on its owner would fail the check.
    window.move(right->geometry().topLeft() + QPoint(20, 20));
    window.show();
    ASSERT_EQ(right, window.screen());
    window.txtFolder->setText(tmp.path());
    // Copied while the dialog is open, as it is rejected right after. If no dialog appeared it
    // would stay empty, with a centre far from the right screen's, which is near x 1439 and y 511,
    // and the checks below would fail.
    QRect dialogFrame;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) return;
        poll.stop();
        dialogFrame = dialog->frameGeometry();
        dialog->reject();
    });
    poll.start();
    window.btnBrowse->click();
    const QPoint screenCentre = right->geometry().center();
    EXPECT_LE(std::abs(screenCentre.x() - dialogFrame.center().x()), 1) << dialogFrame.x();
    EXPECT_LE(std::abs(screenCentre.y() - dialogFrame.center().y()), 1) << dialogFrame.y();
}

}  // namespace
