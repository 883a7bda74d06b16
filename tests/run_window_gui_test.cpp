// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "app/sessions.h"
#include "core/journal/journal.h"
#include "core/settings/language.h"
#include "core/settings/settings.h"
#include "faulty_journal_store.h"
#include "forwarding_file_system.h"
#include "gui/controls.h"
#include "gui/main_window.h"
#include "interrupted_run.h"
#include "memory_environment.h"
#include "message_box_recorder.h"
#include "platform/real_path.h"
#include "platform/services.h"
#include "printers.h"
#include "test_tree.h"
#include "window_work.h"

namespace {

class SlowFileSystem;

class RunThroughWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        ASSERT_TRUE(settings_.isValid());
        // Each window starts from the designed state, whatever an earlier one saved.
        savedOverride_ = SettingsPathOverride();
        SetSettingsPathOverride(settings_.filePath("nomtide.INI"));
        SetStartupEnvironment({"/ENGLISH"}, 1033);
        environment_.working = QDir::currentPath();
        window_ = std::make_unique<TfrmMain>(services_);
    }
    void TearDown() override {
        window_.reset();
        SetSettingsPathOverride(savedOverride_);
    }

    void MakeFiles(const QStringList& names) {
        for (const QString& name : names) {
            QFile file(temp_.path() + "/" + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    QStringList Names() const {
        return QDir(temp_.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    }

    // Hidden entries, Undo, Quit, the three parts of the names, About.
    std::vector<bool> MenuEnabled() const {
        return {window_->mnuMainFileHidden->isEnabled(),
                window_->mnuMainFileUndo->isEnabled(),
                window_->mnuMainFileQuit->isEnabled(),
                window_->mnuMainOptionsWhole->isEnabled(),
                window_->mnuMainOptionsNameOnly->isEnabled(),
                window_->mnuMainOptionsExtensionOnly->isEnabled(),
                window_->mnuMainHelpAbout->isEnabled()};
    }

    // The window made anew over the file system Names, the rest of its services as before.
    void UseFileSystem(FileSystem& names) {
        window_.reset();
        window_ = std::make_unique<TfrmMain>(Services{names, journals_, SystemSettingsStore(),
                                                      environment_, SystemThreads(), RealPath});
    }

    // A tree of Folders folders of two files each in the temporary folder, chosen, with
    // Recursive ticked, in a window made anew over Slow.
    void ReadyWideTreeOver(SlowFileSystem& slow, int folders);

    // Clicks Run, or chooses Undo, or has the window offer the undo of an interrupted run,
    // and waits for the work to end.
    void Run() {
        EXPECT_TRUE(AwaitWork(*window_, [this] { window_->btnRun->click(); }));
    }
    void Undo() {
        EXPECT_TRUE(AwaitWork(*window_, [this] { window_->mnuMainFileUndo->trigger(); }));
    }
    void OfferUndo() {
        EXPECT_TRUE(AwaitWork(*window_, [this] { window_->OfferUndoOfInterruptedRun(); }));
    }

    // Clicks Run; Watch is called at every message pump until the work has ended.
    void RunWatching(const std::function<void()>& watch) {
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, watch);
        QObject::connect(window_.get(), &TfrmMain::WorkEnded, &timer, &QTimer::stop);
        timer.start();
        Run();
    }

    // True while the files are renamed, past the first quarter of them: a step of the
    // progress is shown only once the work has reached it, so the entries before are
    // renamed.
    bool MidwayThroughFiles() const {
        return window_->lblStatus->text() == QStringLiteral("Files...") &&
               window_->ImageProgress->Tag() >= 25;
    }

    std::vector<bool> InputsEnabled() const {
        TfrmMain& w = *window_;
        return {w.txtFolder->isEnabled(), w.cbRecursive->isEnabled(), w.btnBrowse->isEnabled(),
                w.rgCase->isEnabled(),    w.cbFiles->isEnabled(),     w.cbFolders->isEnabled(),
                w.btnRun->isEnabled()};
    }

    QTemporaryDir temp_;
    QTemporaryDir settings_;
    QString savedOverride_;
    // The names on the disk; the journals and the environment in memory.
    FaultyJournalStore journals_;
    MemoryEnvironment environment_;
    Services services_{SystemFileSystem(), journals_,       SystemSettingsStore(),
                       environment_,       SystemThreads(), RealPath};
    std::unique_ptr<TfrmMain> window_;
};

TEST_F(RunThroughWindow, FolderCheckRefusesWithoutAsking) {
    MakeFiles({"a-file"});
    for (const QString& text : {QString(), temp_.path() + "/missing", temp_.path() + "/a-file"}) {
        MessageBoxRecorder boxes;
        window_->txtFolder->setText(text);
        Run();
        ASSERT_EQ(1u, boxes.boxes.size()) << text.toStdString();
        EXPECT_EQ(QStringLiteral("Specify an existing folder."), boxes.boxes[0].text);
        EXPECT_EQ(QStringLiteral("Error"), boxes.boxes[0].caption);
        EXPECT_EQ(BoxIcon::Error, boxes.boxes[0].icon);
    }
}

TEST_F(RunThroughWindow, AnsweringNoChangesNothing) {
    MakeFiles({"abc.txt"});
    MessageBoxRecorder boxes(false);
    window_->txtFolder->setText(temp_.path());
    Run();
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ(QStringLiteral("Continue?"), boxes.boxes[0].text);
    EXPECT_EQ(QStringLiteral("Confirm"), boxes.boxes[0].caption);
    EXPECT_EQ(QStringList{"abc.txt"}, Names());
    EXPECT_EQ(std::vector<bool>(7, true), InputsEnabled());
    EXPECT_EQ(QString(), window_->lblStatus->text());
}

// The darkest grey in the title of Box: its text, black while the group is enabled.
int DarkestInTitle(QGroupBox* box) {
    const QImage title = box->grab(QRect(0, 0, box->width(), box->fontMetrics().height()))
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    int darkest = 255;
    for (int y = 0; y < title.height(); ++y) {
        for (int x = 0; x < title.width(); ++x)
            darkest = std::min(darkest, qGray(title.pixel(x, y)));
    }
    return darkest;
}

TEST_F(RunThroughWindow, ApplyOnTitleGreysWithTheRestWhileWorkGoes) {
    MakeFiles({"abc.txt", "Photo.JPG"});
    MessageBoxRecorder boxes;
    window_->txtFolder->setText(temp_.path());
    window_->cbFolders->setChecked(false);
    window_->show();
    const int before = DarkestInTitle(window_->gbApplyOn);
    const QImage pictureBefore = window_->gbApplyOn->grab().toImage();

    // The Apply on title, as each pump of the work paints it, against the Case title.
    std::vector<std::pair<int, int>> duringRun;  // Apply on, Case
    std::vector<bool> groupEnabled;
    RunWatching([&] {
        if (window_->btnRun->text() != QStringLiteral("Stop")) return;
        duringRun.emplace_back(DarkestInTitle(window_->gbApplyOn), DarkestInTitle(window_->rgCase));
        groupEnabled.push_back(window_->gbApplyOn->isEnabled());
    });

    ASSERT_FALSE(duringRun.empty());
    for (size_t i = 0; i < duringRun.size(); ++i) {
        EXPECT_FALSE(groupEnabled[i]) << "pump " << i;
        EXPECT_GT(duringRun[i].first, before) << "pump " << i;
        EXPECT_EQ(duringRun[i].first, duringRun[i].second) << "pump " << i;
    }
    // Afterwards the group and its boxes are as they were: Folders stays unticked, and
    // each box can be ticked again.
    EXPECT_TRUE(window_->gbApplyOn->isEnabled());
    EXPECT_TRUE(window_->cbFiles->isEnabled());
    EXPECT_TRUE(window_->cbFolders->isEnabled());
    EXPECT_FALSE(window_->cbFolders->isChecked());
    EXPECT_EQ(before, DarkestInTitle(window_->gbApplyOn));
    EXPECT_EQ(pictureBefore, window_->gbApplyOn->grab().toImage());
}

TEST_F(RunThroughWindow, RunRenamesLocksTheInputsAndSaysDone) {
    MakeFiles({"abc.txt", "Photo.JPG"});
    QDir(temp_.path()).mkdir("Sub");
    MessageBoxRecorder boxes;
    window_->txtFolder->setText(temp_.path());
    window_->rgCase->SetItemIndex(1);

    // A timer that fires at every pump watches the inputs, the status and the progress.
    std::vector<std::vector<bool>> enabledDuringRun;
    std::vector<std::vector<bool>> menuDuringRun;
    QStringList captionsDuringRun;
    QStringList statuses;
    std::vector<int> progress;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        enabledDuringRun.push_back(InputsEnabled());
        menuDuringRun.push_back(MenuEnabled());
        captionsDuringRun.append(window_->btnRun->text());
        if (statuses.isEmpty() || statuses.back() != window_->lblStatus->text())
            statuses.append(window_->lblStatus->text());
        if (progress.empty() || progress.back() != window_->ImageProgress->Tag())
            progress.push_back(window_->ImageProgress->Tag());
    });
    QObject::connect(window_.get(), &TfrmMain::WorkEnded, &watch, &QTimer::stop);
    watch.start();
    Run();
    // The end of the last step may reach the window together with the end of the work,
    // after the last pump the timer saw.
    if (statuses.isEmpty() || statuses.back() != window_->lblStatus->text())
        statuses.append(window_->lblStatus->text());
    if (progress.empty() || progress.back() != window_->ImageProgress->Tag())
        progress.push_back(window_->ImageProgress->Tag());

    EXPECT_EQ((QStringList{"abc.txt", "photo.jpg", "sub"}), Names());
    // Every pump of the work sees the inputs and the menu locked, and the Run button
    // there to stop it; afterwards each is what it was.
    ASSERT_GE(enabledDuringRun.size(), 2u);
    const std::vector<bool> locked = {false, false, false, false, false, false, true};
    for (size_t i = 0; i < enabledDuringRun.size(); ++i) {
        EXPECT_EQ(locked, enabledDuringRun[i]) << "pump " << i;
        EXPECT_EQ(std::vector<bool>(7, false), menuDuringRun[i]) << "pump " << i;
        EXPECT_EQ(QStringLiteral("Stop"), captionsDuringRun[i]) << "pump " << i;
    }
    EXPECT_EQ(std::vector<bool>(7, true), MenuEnabled());
    EXPECT_EQ(std::vector<bool>(7, true), InputsEnabled());
    EXPECT_EQ(QStringLiteral("Run"), window_->btnRun->text());
    // The plan is read first, under a status of its own, with its progress shown too. (A
    // pump may come between the lock and the first status, as the work's thread starts.)
    if (!statuses.isEmpty() && statuses.front().isEmpty()) statuses.removeFirst();
    EXPECT_EQ((QStringList{"Reading...", "", "Files...", "", "Folders...", ""}), statuses);
    EXPECT_EQ((std::vector<int>{0, 100, 0, 100, 0}), progress);
    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_EQ(QStringLiteral("Done!"), boxes.boxes[1].text);
    EXPECT_EQ(QStringLiteral("Information"), boxes.boxes[1].caption);
    EXPECT_EQ(QString(), boxes.boxes[1].details);
    EXPECT_EQ(QString(), window_->lblStatus->text());
    EXPECT_EQ(0, window_->ImageProgress->Tag());
}

TEST_F(RunThroughWindow, ProgressRisesEntryByEntry) {
    QStringList names;
    for (int i = 0; i < 9; ++i) names.append(QStringLiteral("f%1").arg(i));
    MakeFiles(names);
    MessageBoxRecorder boxes;
    window_->rgCase->SetItemIndex(0);
    window_->txtFolder->setText(temp_.path());
    window_->cbFolders->setChecked(false);
    std::vector<int> progress;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (progress.empty() || progress.back() != window_->ImageProgress->Tag())
            progress.push_back(window_->ImageProgress->Tag());
    });
    watch.start();
    Run();
    // Once as the plan is read, once as the names change.
    EXPECT_EQ((std::vector<int>{0, 12, 25, 38, 50, 62, 75, 88, 100, 0, 12, 25, 38, 50, 62, 75, 88,
                                100, 0}),
              progress);
}

// A plan that changes nothing is said in an Information box; the question is skipped.
TEST_F(RunThroughWindow, NothingToRenameSaysSoWithoutAsking) {
    MakeFiles({"abc.txt", "ABC.TXT"});
    QDir(temp_.path()).mkdir("Sub");
    window_->txtFolder->setText(temp_.path());
    const struct {
        const char* name;
        bool files, folders;
        int caseIndex;
        const char* informative;
    } cases[] = {
        {"neither ticked", false, false, 0, ""},
        {"no mode", true, true, -1, ""},
        {"already lower but for a collision", true, false, 1, "1 name cannot be changed."},
    };
    for (const auto& c : cases) {
        MessageBoxRecorder boxes;
        window_->cbFiles->setChecked(c.files);
        window_->cbFolders->setChecked(c.folders);
        window_->rgCase->SetItemIndex(c.caseIndex);
        Run();
        EXPECT_EQ((QStringList{"ABC.TXT", "Sub/", "abc.txt"}), Tree(temp_.path())) << c.name;
        ASSERT_EQ(1u, boxes.boxes.size()) << c.name;
        EXPECT_EQ("Nothing will be renamed in " + temp_.path() + ".", boxes.boxes[0].text);
        EXPECT_EQ(QStringLiteral("Information"), boxes.boxes[0].caption);
        EXPECT_EQ(BoxButtons::Ok, boxes.boxes[0].buttons);
        EXPECT_EQ(QString::fromUtf8(c.informative), boxes.boxes[0].informative) << c.name;
        EXPECT_EQ(std::vector<bool>(7, true), InputsEnabled()) << c.name;
        EXPECT_EQ(QString(), window_->lblStatus->text());
    }
}

TEST_F(RunThroughWindow, DoneBoxCountsTheNamesThatCouldNotBeChanged) {
    MakeFiles({"A.txt", "a.TXT"});
    for (const bool swedish : {false, true}) {
        SetStartupEnvironment({swedish ? "/SWEDISH" : "/ENGLISH"}, 1033);
        MessageBoxRecorder boxes;
        window_->txtFolder->setText(temp_.path() + "/");
        window_->rgCase->SetItemIndex(swedish ? 0 : 1);
        Run();
        ASSERT_EQ(2u, boxes.boxes.size());
        const MessageBoxRequest& done = boxes.boxes[1];
        EXPECT_EQ(
            swedish ? QStringLiteral("Klart!\n\n1 namn byttes.\n1 namn kunde inte ändras.")
                    : QStringLiteral("Done!\n\n1 name was renamed.\n1 name could not be changed."),
            done.text);
        EXPECT_TRUE(done.details.startsWith(temp_.path() + "/")) << done.details.toStdString();
        // English: Lower, a.TXT keeps its name; Swedish: Upper, a.txt keeps its name.
        EXPECT_EQ(done.details,
                  swedish
                      ? temp_.path() + "/a.txt: en annan post, A.TXT, har redan det namnet"
                      : temp_.path() + "/a.TXT: a different entry, a.txt, already has that name");
        EXPECT_EQ(2, Names().size());
    }
}

// The Confirm dialog shows what the run will do before anything happens, also when Run
// is pressed with Enter in the folder field: the summary line and a row for each entry,
// the renames first and then what cannot be changed, with its reason; No changes nothing.
TEST_F(RunThroughWindow, ConfirmBoxShowsCountsAndThePlan) {
    MakeTree(temp_.path(), {"A.TXT", "a.TXT", "Notes.TXT", "Sub/"});
    const QString d = temp_.path();
    const struct {
        bool swedish;
        const char* text;
        const char* caption;
        QString informative;
        QStringList rows;
    } cases[] = {
        {false,
         "Continue?",
         "Confirm",
         "2 files and 1 folder will be renamed in Lower case in " + d +
             ". 1 name cannot be changed.",
         {" | A.TXT | a.txt | renamed", " | Notes.TXT | notes.txt | renamed",
          " | Sub/ | sub/ | renamed",
          " | a.TXT | a.txt | refused, " + d + "/A.TXT takes that name first"}},
        {true,
         "Fortsätta?",
         "Bekräfta",
         "2 filer och 1 mapp kommer att byta namn till gemener i " + d +
             ". 1 namn kan inte ändras.",
         {" | A.TXT | a.txt | byter namn", " | Notes.TXT | notes.txt | byter namn",
          " | Sub/ | sub/ | byter namn",
          " | a.TXT | a.txt | vägras, " + d + "/A.TXT får det namnet först"}},
    };
    window_->txtFolder->setText(d);
    window_->rgCase->SetItemIndex(1);
    for (const auto& c : cases) {
        SetStartupEnvironment({c.swedish ? "/SWEDISH" : "/ENGLISH"}, 1033);
        MessageBoxRecorder boxes(false);
        ASSERT_TRUE(
            AwaitWork(*window_, [this] { QTest::keyClick(window_->txtFolder, Qt::Key_Return); }));
        ASSERT_EQ(1u, boxes.boxes.size());
        const MessageBoxRequest& confirm = boxes.boxes[0];
        EXPECT_EQ(QString::fromUtf8(c.text), confirm.text);
        EXPECT_EQ(QString::fromUtf8(c.caption), confirm.caption);
        EXPECT_EQ(BoxButtons::YesNo, confirm.buttons);
        EXPECT_EQ(window_.get(), confirm.owner);
        EXPECT_EQ(c.informative, confirm.informative);
        ASSERT_EQ(1u, boxes.plans.size());
        EXPECT_EQ(c.rows, boxes.plans[0]);
        EXPECT_EQ((QStringList{"A.TXT", "Notes.TXT", "Sub/", "a.TXT"}), Tree(d));
    }
    MessageBoxRecorder boxes(true);
    Run();
    EXPECT_EQ((QStringList{"a.TXT", "a.txt", "notes.txt", "sub/"}), Tree(d));
}

// Counts are written as the interface's language writes numbers.
TEST_F(RunThroughWindow, ConfirmBoxWritesLargeCountsInTheLanguagesWay) {
    QStringList names;
    for (int i = 0; i < 1000; ++i) names.append(QStringLiteral("F%1").arg(i, 4, 10, QChar(u'0')));
    MakeTree(temp_.path(), names);
    window_->txtFolder->setText(temp_.path());
    window_->rgCase->SetItemIndex(1);
    for (const bool swedish : {false, true}) {
        SetStartupEnvironment({swedish ? "/SWEDISH" : "/ENGLISH"}, 1033);
        MessageBoxRecorder boxes(false);
        Run();
        ASSERT_EQ(1u, boxes.boxes.size());
        EXPECT_EQ(swedish
                      ? QStringLiteral("1\u00A0000 filer kommer att byta namn till gemener i ") +
                            temp_.path() + "."
                      : "1,000 files will be renamed in Lower case in " + temp_.path() + ".",
                  boxes.boxes[0].informative);
        ASSERT_EQ(1u, boxes.plans.size());
        EXPECT_EQ(1000, boxes.plans[0].size());
    }
}

// Hidden entries follow the File menu's item: left alone by default, renamed when ticked.
TEST_F(RunThroughWindow, HiddenEntriesFollowTheMenuItem) {
    const QString d = temp_.path();
    MakeTree(d, {".git/HEAD", ".bashrc", "Notes.TXT"});
    window_->txtFolder->setText(d);
    window_->cbRecursive->setChecked(true);
    window_->rgCase->SetItemIndex(1);
    {
        MessageBoxRecorder boxes;
        Run();
        ASSERT_EQ(2u, boxes.boxes.size());
        ASSERT_EQ(1u, boxes.plans.size());
        EXPECT_EQ(QStringList{" | Notes.TXT | notes.txt | renamed"}, boxes.plans[0]);
        EXPECT_EQ((QStringList{".bashrc", ".git/", ".git/HEAD", "notes.txt"}), Tree(d));
    }
    window_->mnuMainFileHidden->trigger();
    window_->rgCase->SetItemIndex(0);
    MessageBoxRecorder boxes;
    Run();
    EXPECT_EQ((QStringList{".BASHRC", ".GIT/", ".GIT/HEAD", "NOTES.TXT"}), Tree(d));
}

// The part of the names chosen in the Options menu: the plan shown and the run change
// only that part, and the journal keeps it.
TEST_F(RunThroughWindow, ThePartOfTheNamesFollowsTheOptionsMenu) {
    const QString d = temp_.path();
    MakeTree(d, {"IMG_0012.JPG", "Trip.JPG/IMG_0013.JPG", "README"});
    window_->txtFolder->setText(d);
    window_->cbRecursive->setChecked(true);
    window_->rgCase->SetItemIndex(1);
    window_->mnuMainOptionsExtensionOnly->trigger();
    {
        MessageBoxRecorder boxes;
        Run();
        ASSERT_EQ(2u, boxes.boxes.size());
        ASSERT_EQ(1u, boxes.plans.size());
        EXPECT_EQ(
            (QStringList{" | IMG_0012.JPG | IMG_0012.jpg | renamed",
                         "Trip.JPG/ | IMG_0013.JPG | IMG_0013.jpg | renamed",
                         " | README | README | unchanged", " | Trip.JPG/ | Trip.JPG/ | unchanged"}),
            boxes.plans[0]);
    }
    EXPECT_EQ((QStringList{"IMG_0012.jpg", "README", "Trip.JPG/", "Trip.JPG/IMG_0013.jpg"}),
              Tree(d));
    const std::optional<Journal> journal = LastJournal(journals_, environment_);
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->part, NamePart::ExtensionOnly);

    window_->rgCase->SetItemIndex(2);
    window_->mnuMainOptionsNameOnly->trigger();
    MessageBoxRecorder boxes;
    Run();
    EXPECT_EQ((QStringList{"Img_0012.jpg", "Readme", "Trip.Jpg/", "Trip.Jpg/Img_0013.jpg"}),
              Tree(d));
}

TEST_F(RunThroughWindow, RootFolderIsRefusedWithoutAsking) {
    for (const bool swedish : {false, true}) {
        SetStartupEnvironment({swedish ? "/SWEDISH" : "/ENGLISH"}, 1033);
        for (const char* root : {"/", "//", "/tmp/.."}) {
            MessageBoxRecorder boxes;
            window_->txtFolder->setText(QString::fromUtf8(root));
            Run();
            ASSERT_EQ(1u, boxes.boxes.size()) << root;
            EXPECT_EQ(BoxIcon::Error, boxes.boxes[0].icon);
            EXPECT_EQ(swedish
                          ? QStringLiteral("Rotmappen / kan inte väljas. Välj en mapp under den.")
                          : QStringLiteral(
                                "The root folder / cannot be chosen. Choose a folder below it."),
                      boxes.boxes[0].text)
                << root;
        }
    }
}

// A tree in which every name changes under Upper: folders d0..d2, each with ten files.
QStringList GeneratedTree() {
    QStringList entries;
    for (int folder = 0; folder < 3; ++folder) {
        entries.append(QStringLiteral("d%1/").arg(folder));
        for (int file = 0; file < 10; ++file)
            entries.append(QStringLiteral("d%1/file%2.txt").arg(folder).arg(file));
    }
    return entries;
}

// Every entry of the generated tree is either renamed (its last component in capitals)
// or untouched, holding what it held: none lost, none replaced. Answers how many of
// the entries were renamed.
int RenamedOnDisk(const QString& root) {
    const QStringList after = Snapshot(root);
    EXPECT_EQ(33, after.size());
    int renamed = 0;
    for (const QString& line : after) {
        if (line.endsWith(u'/')) {
            renamed += line.startsWith(u'D');
            continue;
        }
        const QString path = line.section(u'=', 0, 0);
        const QString content = line.section(u'=', 1);
        const QString name = path.section(u'/', -1);
        const QString original = content.section(u'/', -1);
        EXPECT_EQ(path.section(u'/', 0, 0).toLower(), content.section(u'/', 0, 0))
            << line.toStdString();
        EXPECT_TRUE(name == original || name == original.toUpper()) << line.toStdString();
        renamed += name != original;
    }
    return renamed;
}

// Fills Root with the generated tree and sets Window for an Upper run of it.
void SetUpperRunOfGeneratedTree(TfrmMain& window, const QString& root) {
    MakeTree(root, GeneratedTree());
    window.txtFolder->setText(root);
    window.cbRecursive->setChecked(true);
    window.rgCase->SetItemIndex(0);
}

// Esc during a run stops it after the entry in hand; the Done box says so, and its
// counts are what the disk shows.
TEST_F(RunThroughWindow, EscStopsTheRunAndTheDoneBoxCountsMatchTheDisk) {
    const QString d = temp_.path();
    SetUpperRunOfGeneratedTree(*window_, d);
    MessageBoxRecorder boxes;
    RunWatching([&] {
        if (MidwayThroughFiles()) QTest::keyClick(window_.get(), Qt::Key_Escape);
    });
    ASSERT_EQ(2u, boxes.boxes.size());
    const QRegularExpression stopped(
        "^Done!\n\nThe run was stopped: (\\d+) names? (?:was|were) renamed and (\\d+) (?:was|were) "
        "left to change\\.$");
    const QRegularExpressionMatch match = stopped.match(boxes.boxes[1].text);
    ASSERT_TRUE(match.hasMatch()) << boxes.boxes[1].text.toStdString();
    const int renamed = match.captured(1).toInt();
    const int left = match.captured(2).toInt();
    EXPECT_GT(renamed, 0);
    EXPECT_GT(left, 3);  // the folders were not reached
    EXPECT_EQ(33, renamed + left);
    EXPECT_EQ(renamed, RenamedOnDisk(d));
    EXPECT_EQ(std::vector<bool>(7, true), InputsEnabled());
    EXPECT_EQ(std::vector<bool>(7, true), MenuEnabled());

    // Esc when no run goes changes nothing, and the next run goes to its end.
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    MessageBoxRecorder again;
    Run();
    ASSERT_EQ(2u, again.boxes.size());
    EXPECT_EQ(QStringLiteral("Done!"), again.boxes[1].text);
    EXPECT_EQ(33, RenamedOnDisk(d));
}

// Closing the window during a run stops the run after the entry in hand and then
// closes it: no window goes on renaming hidden, and Quit cannot be chosen meanwhile.
TEST_F(RunThroughWindow, ClosingDuringARunStopsItThenCloses) {
    const QString d = temp_.path();
    window_->show();
    SetUpperRunOfGeneratedTree(*window_, d);
    MessageBoxRecorder boxes;
    int renamedAtClose = -1;
    std::vector<bool> visibleAfterClose;
    RunWatching([&] {
        if (renamedAtClose >= 0) visibleAfterClose.push_back(window_->isVisible());
        if (renamedAtClose >= 0 || !MidwayThroughFiles()) return;
        window_->mnuMainFileQuit->trigger();  // locked: nothing happens
        EXPECT_TRUE(window_->isVisible());
        renamedAtClose = RenamedOnDisk(d);
        window_->close();
    });
    ASSERT_GE(renamedAtClose, 0);
    // Only the entry in hand was renamed after the close.
    const int renamed = RenamedOnDisk(d);
    EXPECT_GE(renamed, renamedAtClose);
    EXPECT_LE(renamed, renamedAtClose + 1);
    EXPECT_LT(renamed, 30);
    // The window stayed while the run stopped, then closed without a Done box.
    EXPECT_FALSE(visibleAfterClose.empty());
    EXPECT_EQ(std::vector<bool>(visibleAfterClose.size(), true), visibleAfterClose);
    EXPECT_FALSE(window_->isVisible());
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ(QStringLiteral("Continue?"), boxes.boxes[0].text);
}

// Esc while the folder is read ends the reading: no question, nothing renamed, the
// controls as they were.
TEST_F(RunThroughWindow, EscWhileReadingAsksNothing) {
    const QString d = temp_.path();
    SetUpperRunOfGeneratedTree(*window_, d);
    window_->cbFolders->setEnabled(false);  // restored as it was, not toggled
    MessageBoxRecorder boxes;
    bool escaped = false;
    RunWatching([&] {
        if (!escaped && window_->lblStatus->text() == QStringLiteral("Reading...")) {
            escaped = true;
            QTest::keyClick(window_.get(), Qt::Key_Escape);
        }
    });
    EXPECT_TRUE(escaped);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(0, RenamedOnDisk(d));
    EXPECT_EQ((std::vector<bool>{true, true, true, true, true, false, true}), InputsEnabled());
    EXPECT_EQ(QString(), window_->lblStatus->text());
}

// The Run button reads Stop during a run and an undo, and stops either after the entry
// in hand; an undo stopped so is taken up by the next. The window handles its events
// all the while.
TEST_F(RunThroughWindow, TheStopButtonStopsARunAndAnUndo) {
    const QString d = temp_.path();
    SetUpperRunOfGeneratedTree(*window_, d);
    MessageBoxRecorder boxes;
    RunWatching([&] {
        if (MidwayThroughFiles() && window_->btnRun->text() == QStringLiteral("Stop"))
            window_->btnRun->click();
    });
    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_TRUE(boxes.boxes[1].text.startsWith(QStringLiteral("Done!\n\nThe run was stopped: ")))
        << boxes.boxes[1].text.toStdString();
    const int renamed = RenamedOnDisk(d);
    EXPECT_GT(renamed, 0);
    EXPECT_LT(renamed, 30);

    // Its undo, stopped midway.
    boxes.boxes.clear();
    QStringList statuses;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        statuses.append(window_->lblStatus->text());
        if (window_->lblStatus->text() == QStringLiteral("Undoing...") &&
            window_->ImageProgress->Tag() >= 25)
            window_->btnRun->click();
    });
    watch.start();
    Undo();
    watch.stop();
    EXPECT_TRUE(statuses.contains(QStringLiteral("Undoing...")));
    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_TRUE(boxes.boxes[1].text.startsWith(QStringLiteral("Done!\n\nThe run was stopped: ")))
        << boxes.boxes[1].text.toStdString();
    const int left = RenamedOnDisk(d);
    EXPECT_GT(left, 0);
    EXPECT_LT(left, renamed);
    EXPECT_EQ(QStringLiteral("Run"), window_->btnRun->text());

    // Not marked undone: the next undo gives back the rest.
    boxes.boxes.clear();
    Undo();
    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_EQ(QStringLiteral("Done!"), boxes.boxes[1].text);
    EXPECT_EQ(0, RenamedOnDisk(d));
}

// A journal that fails during the run stops it, and the window says so in an error box
// with what was done.
TEST_F(RunThroughWindow, AJournalThatFailsStopsTheRunAndSaysSo) {
    const QString d = temp_.path();
    journals_.fullAtAppend = 6;
    SetUpperRunOfGeneratedTree(*window_, d);
    MessageBoxRecorder boxes;
    Run();
    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_EQ(BoxIcon::Error, boxes.boxes[1].icon);
    EXPECT_EQ(QStringLiteral("The journal could not be written, so the run was stopped: No space "
                             "left on device"),
              boxes.boxes[1].text);
    EXPECT_TRUE(boxes.boxes[1].informative.startsWith(QStringLiteral("The run was stopped: ")))
        << boxes.boxes[1].informative.toStdString();
    const int renamed = RenamedOnDisk(d);
    EXPECT_GT(renamed, 0);
    EXPECT_LT(renamed, 33);
    EXPECT_EQ(std::vector<bool>(7, true), InputsEnabled());
}

TEST_F(RunThroughWindow, UndoLastRunFromTheFileMenu) {
    const QString d = temp_.path();
    MakeTree(d, {"abc.txt", "Photo.JPG", "Sub/", "Sub/inner.txt"});
    const QStringList before = Snapshot(d);
    MessageBoxRecorder boxes;
    Undo();
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ(QStringLiteral("There is no run to undo."), boxes.boxes[0].text);

    window_->txtFolder->setText(d);
    window_->cbRecursive->setChecked(true);
    window_->rgCase->SetItemIndex(0);
    Run();
    const QStringList renamed = Snapshot(d);
    ASSERT_EQ((QStringList{"ABC.TXT=abc.txt", "PHOTO.JPG=Photo.JPG", "SUB/",
                           "SUB/INNER.TXT=Sub/inner.txt"}),
              renamed);

    // No leaves every name as the run left it; Yes gives the old names back.
    boxes.boxes.clear();
    boxes.AnswerYes(false);
    Undo();
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ(BoxButtons::YesNo, boxes.boxes[0].buttons);
    EXPECT_EQ("Undo the last run, in " + d + "?", boxes.boxes[0].text);
    EXPECT_EQ(QStringLiteral("4 names get their old names back."), boxes.boxes[0].informative);
    EXPECT_EQ(renamed, Snapshot(d));
    boxes.AnswerYes(true);
    Undo();
    ASSERT_EQ(3u, boxes.boxes.size());
    EXPECT_EQ(QStringLiteral("Done!"), boxes.boxes[2].text);
    EXPECT_EQ(QString(), boxes.boxes[2].details);
    EXPECT_EQ(before, Snapshot(d));

    Undo();
    ASSERT_EQ(4u, boxes.boxes.size());
    EXPECT_EQ("The last run, in " + d + ", has already been undone.", boxes.boxes[3].text);
    EXPECT_EQ(before, Snapshot(d));
}

// Ctrl+Z chooses File > Undo last run, but in the folder field it undoes the typing there.
TEST_F(RunThroughWindow, CtrlZUndoesTheLastRun) {
    const QString d = temp_.path();
    MakeTree(d, {"abc.txt", "Sub/", "Sub/inner.txt"});
    const QStringList before = Snapshot(d);
    MessageBoxRecorder boxes;
    window_->txtFolder->setText(d);
    window_->cbRecursive->setChecked(true);
    window_->rgCase->SetItemIndex(0);
    Run();
    const QStringList renamed = Snapshot(d);
    ASSERT_NE(before, renamed);
    EXPECT_EQ(QKeySequence(QKeySequence::Undo), window_->mnuMainFileUndo->shortcut());

    window_->show();
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    boxes.boxes.clear();
    window_->txtFolder->setFocus();
    QTest::keyClicks(window_->txtFolder, QStringLiteral("/x"));
    EXPECT_TRUE(AwaitWork(
        *window_, [this] { QTest::keyClick(window_->txtFolder, Qt::Key_Z, Qt::ControlModifier); }));
    EXPECT_EQ(0u, boxes.boxes.size());
    EXPECT_EQ(renamed, Snapshot(d));
    EXPECT_NE(d + "/x", window_->txtFolder->text());

    window_->btnRun->setFocus();
    EXPECT_TRUE(AwaitWork(
        *window_, [this] { QTest::keyClick(window_->btnRun, Qt::Key_Z, Qt::ControlModifier); }));
    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_EQ("Undo the last run, in " + d + "?", boxes.boxes[0].text);
    EXPECT_EQ(QStringLiteral("Done!"), boxes.boxes[1].text);
    EXPECT_EQ(before, Snapshot(d));
}

TEST_F(RunThroughWindow, AnInterruptedRunIsOfferedItsUndo) {
    const QString d = temp_.path();
    MakeTree(d, {"a.txt", "b.txt"});
    MessageBoxRecorder boxes(false);
    OfferUndo();  // no run yet: not a word
    EXPECT_TRUE(boxes.boxes.empty());
    {
        // A run that ends between its first rename and the record of its end.
        QString error;
        const std::unique_ptr<RunJournal> journal =
            RunJournal::Begin(d, &error, journals_, environment_);
        ASSERT_TRUE(journal) << error.toStdString();
        ASSERT_TRUE(journal->RenameStarting("", "a.txt", "A.TXT", false).ok());
        ASSERT_TRUE(QFile::rename(d + "/a.txt", d + "/A.TXT"));
    }
    OfferUndo();
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ(BoxButtons::YesNo, boxes.boxes[0].buttons);
    EXPECT_EQ("The last run, in " + d + ", did not finish. Undo it now?", boxes.boxes[0].text);
    EXPECT_EQ((QStringList{"A.TXT", "b.txt"}), Tree(d));

    boxes.AnswerYes(true);
    OfferUndo();
    ASSERT_EQ(3u, boxes.boxes.size());
    EXPECT_EQ(QStringLiteral("Done!"), boxes.boxes[2].text);
    EXPECT_EQ((QStringList{"a.txt", "b.txt"}), Tree(d));
    OfferUndo();  // undone: asked no more
    EXPECT_EQ(3u, boxes.boxes.size());
}

// A run after one that left an entry under a temporary name: the undo takes both, and
// its question says how many runs.
TEST_F(RunThroughWindow, TheUndoGoesOnToAnInterruptedRunBeforeTheLast) {
    const QString d = temp_.path();
    MakeTree(d, {"a.txt", "b.txt"});
    ASSERT_NO_FATAL_FAILURE(LeaveARunUnderATemporaryName(d, journals_, environment_));
    MessageBoxRecorder boxes;
    window_->txtFolder->setText(d);
    window_->rgCase->SetItemIndex(0);
    Run();
    ASSERT_EQ((QStringList{".nomtide-1-1.tmp", "B.TXT"}), Tree(d));

    boxes.boxes.clear();
    boxes.AnswerYes(true);
    Undo();
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ("Undo the last run, in " + d + "?", boxes.boxes[0].text);
    EXPECT_EQ(QStringLiteral("2 names get their old names back.\nThe undo takes 2 runs, newest "
                             "first: older runs that did not finish, or left an entry under a "
                             "temporary name, come after it."),
              boxes.boxes[0].informative);
    EXPECT_EQ(QStringLiteral("Done!"), boxes.boxes.back().text);
    EXPECT_EQ((QStringList{"a.txt", "b.txt"}), Tree(d));
}

TEST_F(RunThroughWindow, WithoutAJournalTheRunIsAskedFor) {
    const QString d = temp_.path();
    MakeTree(d, {"tree/a.txt"});
    // A file where the state folder would be.
    environment_.variables["XDG_STATE_HOME"] = "/state";
    journals_.files.insert("/state", {});
    MessageBoxRecorder boxes;
    window_->txtFolder->setText(d + "/tree");
    window_->rgCase->SetItemIndex(0);
    boxes.onBox = [&boxes](const MessageBoxRequest& box) {
        // Yes to the plan, No to running without a journal.
        boxes.AnswerYes(!box.text.startsWith("The journal could not be written"));
    };
    Run();
    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_EQ(QStringLiteral("The journal could not be written, so the run cannot be undone. "
                             "Run anyway?"),
              boxes.boxes[1].text);
    EXPECT_EQ((QStringList{"a.txt"}), Tree(d + "/tree"));

    boxes.onBox = nullptr;
    boxes.AnswerYes(true);
    Run();
    ASSERT_EQ(5u, boxes.boxes.size());
    EXPECT_EQ(QStringLiteral("Done!"), boxes.boxes[4].text);
    EXPECT_EQ((QStringList{"A.TXT"}), Tree(d + "/tree"));
}

// The system's file system, slowed down: each folder read and each rename on the disk
// takes its Delay, as on a slow or busy disk; read on several threads as the system's is.
class SlowFileSystem : public ForwardingFileSystem {
  public:
    SlowFileSystem(std::chrono::milliseconds listDelay, std::chrono::milliseconds renameDelay)
        : listDelay_(listDelay), renameDelay_(renameDelay) {}

    bool AllowsConcurrentCalls() const override { return real_.AllowsConcurrentCalls(); }
    FsResult ListEntries(const Folder& folder, std::vector<RawEntry>* entries) override {
        std::this_thread::sleep_for(listDelay_);
        ++folderReads;
        return real_.ListEntries(folder, entries);
    }
    FsResult RenameNoReplace(const Folder& folder, const QByteArray& from,
                             const QByteArray& to) override {
        std::this_thread::sleep_for(renameDelay_);
        return real_.RenameNoReplace(folder, from, to);
    }
    FsResult Rename(const Folder& folder, const QByteArray& from, const QByteArray& to) override {
        std::this_thread::sleep_for(renameDelay_);
        return real_.Rename(folder, from, to);
    }

    std::atomic<int> folderReads = 0;

  private:
    std::chrono::milliseconds listDelay_;
    std::chrono::milliseconds renameDelay_;
};

// Folders f00.. below Root, each holding two files.
void MakeWideTree(const QString& root, int folders) {
    QStringList entries;
    for (int folder = 0; folder < folders; ++folder) {
        const QString name = QStringLiteral("f%1/").arg(folder, 2, 10, QChar(u'0'));
        entries << name << name + "a.txt" << name + "b.txt";
    }
    MakeTree(root, entries);
}

void RunThroughWindow::ReadyWideTreeOver(SlowFileSystem& slow, int folders) {
    MakeWideTree(temp_.path(), folders);
    UseFileSystem(slow);
    window_->txtFolder->setText(temp_.path());
    window_->cbRecursive->setChecked(true);
}

// While a slow folder is read, the count of the entries read so far stands below the
// status line, growing, in the language's way of writing numbers; it goes with the step.
TEST_F(RunThroughWindow, TheEntriesReadAreCountedWhileTheFolderIsRead) {
    const QString d = temp_.path();
    SlowFileSystem slow(std::chrono::milliseconds(40), std::chrono::milliseconds(0));
    ReadyWideTreeOver(slow, 24);
    MessageBoxRecorder boxes(false);
    QStringList counts;  // each count shown, with the status line beside it
    RunWatching([&] {
        const QString count = window_->lblEntriesRead->text();
        if (!count.isEmpty() && (counts.isEmpty() || !counts.back().startsWith(count + ' ')))
            counts.append(count + ' ' + window_->lblStatus->text());
    });
    ASSERT_GE(counts.size(), 2) << counts.join(u'|').toStdString();
    qint64 last = 0;
    for (const QString& shown : counts) {
        EXPECT_TRUE(shown.endsWith(QStringLiteral(" Reading..."))) << shown.toStdString();
        const qint64 count = shown.section(u' ', 0, 0).toLongLong();
        EXPECT_GT(count, last) << counts.join(u'|').toStdString();
        last = count;
    }
    EXPECT_LE(last, 24 * 3);
    EXPECT_EQ(QString(), window_->lblEntriesRead->text());
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ(QStringLiteral("Continue?"), boxes.boxes[0].text);

    // 1,000 entries and more, grouped as the language groups digits.
    MakeTree(d + "/f00", [] {
        QStringList names;
        for (int i = 0; i < 1200; ++i) names.append(QStringLiteral("n%1").arg(i));
        return names;
    }());
    for (const bool swedish : {false, true}) {
        SetStartupEnvironment({swedish ? "/SWEDISH" : "/ENGLISH"}, 1033);
        QString largest;
        RunWatching([&] {
            const QString count = window_->lblEntriesRead->text();
            if (count.size() > largest.size() ||
                (count.size() == largest.size() && count > largest))
                largest = count;
        });
        EXPECT_EQ(largest, swedish ? QStringLiteral("1\u00A0272") : QStringLiteral("1,272"));
    }
}

// Stop while a slow folder is read ends the reading between two folders: the folders
// left are not read, nothing is asked or renamed, and the window is as it was.
TEST_F(RunThroughWindow, StopWhileASlowFolderIsReadEndsTheReading) {
    const QString d = temp_.path();
    SlowFileSystem slow(std::chrono::milliseconds(40), std::chrono::milliseconds(0));
    ReadyWideTreeOver(slow, 40);
    const QStringList before = Tree(d);
    MessageBoxRecorder boxes;
    int readAtStop = -1;
    RunWatching([&] {
        if (readAtStop < 0 && !window_->lblEntriesRead->text().isEmpty()) {
            readAtStop = slow.folderReads;
            window_->btnRun->click();
        }
    });
    ASSERT_GE(readAtStop, 1);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(before, Tree(d));
    // Each thread reads at most the folder in hand after the stop.
    EXPECT_LE(slow.folderReads, readAtStop + 4);
    EXPECT_LT(slow.folderReads, 41);
    EXPECT_EQ(std::vector<bool>(7, true), InputsEnabled());
    EXPECT_EQ(std::vector<bool>(7, true), MenuEnabled());
    EXPECT_EQ(QStringLiteral("Run"), window_->btnRun->text());
    EXPECT_EQ(QString(), window_->lblStatus->text());
    EXPECT_EQ(QString(), window_->lblEntriesRead->text());
}

// Closing the window while slow renames go on stops the run after the rename in hand;
// the window goes on handling its events meanwhile, and closes once the run has stopped.
TEST_F(RunThroughWindow, ClosingDuringASlowRunStopsItAndTheWindowCloses) {
    const QString d = temp_.path();
    SlowFileSystem slow(std::chrono::milliseconds(0), std::chrono::milliseconds(30));
    ReadyWideTreeOver(slow, 15);
    window_->cbFolders->setChecked(false);
    window_->show();
    MessageBoxRecorder boxes;
    bool closed = false;
    int pumpsAfterClose = 0;
    RunWatching([&] {
        if (closed) {
            ++pumpsAfterClose;
            return;
        }
        if (window_->lblStatus->text() == QStringLiteral("Files...") &&
            window_->ImageProgress->Tag() >= 10) {
            closed = true;
            window_->close();
            EXPECT_TRUE(window_->isVisible());  // until the run has stopped
        }
    });
    ASSERT_TRUE(closed);
    EXPECT_GT(pumpsAfterClose, 0);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_FALSE(window_->Working());
    ASSERT_EQ(1u, boxes.boxes.size());  // the question, and no Done box
    int renamed = 0;
    for (const QString& entry : Tree(d)) renamed += entry.endsWith(QStringLiteral(".TXT"));
    EXPECT_GT(renamed, 0);
    EXPECT_LT(renamed, 30);
}

// A window taken down while its work goes, as when the program quits meanwhile, stops the
// work after the rename in hand: nothing is renamed once it has gone.
TEST_F(RunThroughWindow, TakingTheWindowDownStopsItsWork) {
    const QString d = temp_.path();
    SlowFileSystem slow(std::chrono::milliseconds(0), std::chrono::milliseconds(30));
    ReadyWideTreeOver(slow, 15);
    window_->cbFolders->setChecked(false);
    MessageBoxRecorder boxes;
    const auto renamed = [&d] {
        int count = 0;
        for (const QString& entry : Tree(d)) count += entry.endsWith(QStringLiteral(".TXT"));
        return count;
    };
    window_->btnRun->click();
    ASSERT_TRUE(window_->Working());
    QElapsedTimer waited;
    waited.start();
    while (window_->lblStatus->text() != QStringLiteral("Files...") ||
           window_->ImageProgress->Tag() < 10) {
        ASSERT_LT(waited.elapsed(), 30000) << "the run did not get under way";
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    window_.reset();
    const int atEnd = renamed();
    EXPECT_GT(atEnd, 0);
    EXPECT_LT(atEnd, 30);
    QTest::qWait(200);  // several renames' time
    EXPECT_EQ(renamed(), atEnd);
}

}  // namespace
