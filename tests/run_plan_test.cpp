// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/run_plan.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>
#include <set>

#include "memory_file_system.h"
#include "printers.h"
#include "recording_run_listener.h"
#include "test_tree.h"

namespace {

const char* OutcomeName(RenameOutcome outcome) {
    switch (outcome) {
        case RenameOutcome::Renamed:
            return "renamed";
        case RenameOutcome::Unchanged:
            return "unchanged";
        case RenameOutcome::Failed:
            return "failed";
    }
    return "?";
}

// One line for an outcome, to compare plan and run entry by entry.
std::string Line(const EntryOutcome& outcome) {
    return (outcome.path + QStringLiteral(" -> ") + outcome.newPath + QStringLiteral(" : ") +
            QLatin1String(OutcomeName(outcome.result.outcome)) + QStringLiteral(" ") +
            QString::number(static_cast<int>(outcome.result.code)) + outcome.result.systemText +
            QString::fromUtf8(outcome.result.holder))
        .toStdString();
}

const QStringList kTree = {
    "A.TXT",
    "a.TXT",
    "b.txt",
    "B.txt",
    "already.txt",
    "Éclair.TXT",
    "two\nLINES.txt",
    "My Photo (2).jpeg",
    "Top/X.jpg",
    "Top/Sub/y.Jpg",
    "Top/Sub/Deep/Z.JPG",
    "DIR/f.TXT",
    "Dir/g.txt",
    "empty one/",
};

// Plans Request, then runs it, and expects the plan to have foreseen the run entry for
// entry, in full and in its sums, without touching the disk. Disk is the real one unless
// given, and Tree what it holds (Snapshot of the folder when not given).
void ExpectPlanThenRunAlike(const RunRequest& request, const std::string& input,
                            FileSystem& disk = SystemFileSystem(),
                            std::function<QStringList()> tree = {}) {
    if (!tree) tree = [&request] { return Snapshot(request.folder); };
    const QStringList before = tree();

    const RunPlan plan = PlanCaseChange(request, disk, SystemEnvironment(), SystemThreads());
    // The plan that keeps only its report, as nomtide-cli makes before a run.
    const RunPlan sums = PlanCaseChange(request, disk, SystemEnvironment(), SystemThreads(),
                                        PlanEntries::ReportOnly);
    EXPECT_TRUE(sums.entries.empty()) << input;
    EXPECT_EQ(tree(), before) << input << ": the plan changed the disk";

    RecordingRunListener listener;
    const RunReport report =
        RunCaseChange(request, listener, disk, SystemEnvironment(), SystemThreads());
    const std::vector<EntryOutcome>& done = listener.Outcomes();
    ASSERT_EQ(plan.entries.size(), done.size()) << input;
    for (std::size_t i = 0; i < done.size(); ++i)
        EXPECT_EQ(Line(OutcomeOf(plan, plan.entries[i])), Line(done[i])) << input << " entry " << i;
    for (const RunReport* foreseen : {&plan.report, &sums.report}) {
        EXPECT_EQ(foreseen->renamed, report.renamed) << input;
        EXPECT_EQ(foreseen->unchanged, report.unchanged) << input;
        ASSERT_EQ(foreseen->failures.size(), report.failures.size()) << input;
        for (std::size_t i = 0; i < report.failures.size(); ++i) {
            EXPECT_EQ(foreseen->failures[i].path, report.failures[i].path) << input;
            EXPECT_EQ(FailureReasonText(foreseen->failures[i], false),
                      FailureReasonText(report.failures[i], false))
                << input;
        }
    }
    // Nothing was lost: as many entries as before, every file with its contents.
    EXPECT_EQ(tree().size(), before.size()) << input;
}

// Each failure of a plan as "path: reason", in the plan's order.
QStringList FailureLines(const RunPlan& plan) {
    QStringList lines;
    for (const RunFailure& failure : plan.report.failures)
        lines.append(failure.path + QStringLiteral(": ") + FailureReasonText(failure, false));
    return lines;
}

Folder OpenedFolder(const QString& path) {
    Folder folder;
    EXPECT_TRUE(SystemFileSystem().OpenFolder(EncodeName(path), &folder).ok());
    return folder;
}

QString SystemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

TEST(PlanCaseChange, PlanEqualsWhatTheRunThenDoesEntryForEntry) {
    struct {
        CaseMode mode;
        bool recursive;
        bool files;
        bool folders;
    } cases[] = {
        {CaseMode::Lower, true, true, true},   {CaseMode::Upper, true, true, true},
        {CaseMode::Correct, true, true, true}, {CaseMode::Lower, false, true, false},
        {CaseMode::Upper, true, false, true},  {CaseMode::None, true, true, true},
    };
    for (const auto& c : cases) {
        const std::string input = "mode " + std::to_string(static_cast<int>(c.mode)) +
                                  (c.recursive ? " rec" : "") + (c.files ? " files" : "") +
                                  (c.folders ? " folders" : "");
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        MakeTree(temp.path(), kTree);
        ExpectPlanThenRunAlike({c.mode, temp.path(), c.recursive, c.files, c.folders}, input);
    }
}

// What the folders show of the renames they will refuse is foreseen, with the system's
// reason: a folder that may not be written refuses every change in it, after a name that
// is taken (the system looks names up first), but the entries of a folder inside it may
// change; a file system mounted read-only refuses every change before anything else. An
// entry that needs no change is no failure.
TEST(PlanCaseChange, FoldersThatRefuseChangesAreForeseenWithTheSystemsReason) {
    const QString denied = SystemText(EACCES);
    const QString readOnly = SystemText(EROFS);
    const QString taken = QStringLiteral("a different entry, c.txt, already has that name");
    const struct {
        const char* label;
        bool readOnly;
        int renamed;
        int unchanged;
        QStringList failures;
    } cases[] = {
        {"unwritable folder",
         false,
         3,
         2,
         // Named as they are after the run, which renames Locked itself.
         {"/top/locked/A.TXT: " + denied, "/top/locked/C.TXT: " + taken,
          "/top/locked/Inner/: " + denied}},
        {"read-only mount",
         true,
         0,
         2,
         {"/top/E.TXT: " + readOnly, "/top/Locked/A.TXT: " + readOnly,
          "/top/Locked/C.TXT: " + readOnly, "/top/Locked/Inner/D.TXT: " + readOnly,
          "/top/Locked/: " + readOnly, "/top/Locked/Inner/: " + readOnly}},
    };
    for (const auto& c : cases) {
        MemoryFileSystem disk;
        disk.Add({"/top/Locked/A.TXT", "/top/Locked/b.txt", "/top/Locked/C.TXT",
                  "/top/Locked/c.txt", "/top/Locked/Inner/D.TXT", "/top/E.TXT"});
        disk.Find("/top/Locked")->unwritable = true;
        disk.readOnly = c.readOnly;
        const RunRequest request{CaseMode::Lower, "/top", true, true, true};

        const RunPlan plan = PlanCaseChange(request, disk, SystemEnvironment(), SystemThreads());
        EXPECT_EQ(plan.report.renamed, c.renamed) << c.label;
        EXPECT_EQ(plan.report.unchanged, c.unchanged) << c.label;
        EXPECT_EQ(FailureLines(plan), c.failures) << c.label;
        ExpectPlanThenRunAlike(request, c.label, disk, [&disk] { return disk.Tree("/top"); });
    }
}

// On a real folder: a name that its change makes longer than the file system takes is
// foreseen, as the run refuses it, while the rest of the folder is renamed.
TEST(PlanCaseChange, ANameTooLongOnceChangedIsForeseen) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // 255 bytes, the most the usual file systems take; upper-cased, "ɐ" (2 bytes) becomes
    // "Ɐ" (3 bytes).
    const QString longName = QString(253, u'a') + QStringLiteral("\u0250");
    ASSERT_EQ(EncodeName(longName).size(), 255);
    MakeTree(temp.path(), {longName, "short.txt"});
    if (SystemFileSystem().TraitsOf(OpenedFolder(temp.path())).maxNameLength != 255)
        GTEST_SKIP() << "the temporary folder's file system does not take 255 bytes a name";
    const RunRequest request{CaseMode::Upper, temp.path(), false, true, true};

    const RunPlan plan =
        PlanCaseChange(request, SystemFileSystem(), SystemEnvironment(), SystemThreads());
    EXPECT_EQ(plan.report.renamed, 1);
    EXPECT_EQ(FailureLines(plan),
              QStringList{temp.path() + u'/' + longName +
                          ": the new name is longer than the file system allows"});
    ExpectPlanThenRunAlike(request, "name too long");
}

// A folder of many names, a fifth of which meet another name of the run once converted:
// the plan's own table of names, through every rename and refusal, foresees the run.
TEST(PlanCaseChange, ALargeFolderIsForeseenEntryForEntry) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QStringList tree;
    for (int i = 0; i < 600; ++i) {
        tree.append(QStringLiteral("Name %1.Txt").arg(i));
        if (i % 5 == 0) tree.append(QStringLiteral("name %1.txt").arg(i));
        if (i % 7 == 0) tree.append(QStringLiteral("Folder %1/inside.TXT").arg(i));
    }
    MakeTree(temp.path(), tree);
    for (const CaseMode mode : {CaseMode::Lower, CaseMode::Upper})
        ExpectPlanThenRunAlike({mode, temp.path(), true, true, true},
                               "mode " + std::to_string(static_cast<int>(mode)));
}

TEST(PlanCaseChange, CollisionsAndFoldersBeforeTheirSubfoldersInALowerRun) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    MakeTree(temp.path(), kTree);
    const QString root = temp.path() + u'/';
    const RunPlan plan = PlanCaseChange({CaseMode::Lower, temp.path(), true, true, true},
                                        SystemFileSystem(), SystemEnvironment(), SystemThreads());

    const auto find = [&plan](const QString& path) -> const PlannedEntry* {
        for (const PlannedEntry& entry : plan.entries)
            if (OutcomeOf(plan, entry).path == path) return &entry;
        return nullptr;
    };
    const auto index = [&plan](const QString& path) {
        for (std::size_t i = 0; i < plan.entries.size(); ++i)
            if (OutcomeOf(plan, plan.entries[i]).path == path) return static_cast<int>(i);
        return -1;
    };

    // Two names of the batch converting to one: the first in the run's order takes it.
    const PlannedEntry* upper = find(root + "A.TXT");
    const PlannedEntry* mixed = find(root + "a.TXT");
    ASSERT_TRUE(upper && mixed);
    ASSERT_LT(index(root + "A.TXT"), index(root + "a.TXT"));
    EXPECT_EQ(upper->outcome, RenameOutcome::Renamed);
    EXPECT_EQ(mixed->outcome, RenameOutcome::Failed);
    EXPECT_EQ(mixed->conflict, NameConflict::TakenInRun);
    const auto takenBy = [&plan](const PlannedEntry* entry) {
        return entry->takenBy < 0
                   ? QString()
                   : OutcomeOf(plan, plan.entries[static_cast<std::size_t>(entry->takenBy)]).path;
    };
    EXPECT_EQ(takenBy(mixed), root + "A.TXT");
    // The same between folders.
    const PlannedEntry* dir = find(root + "Dir/");
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir->conflict, NameConflict::TakenInRun);
    EXPECT_EQ(takenBy(dir), root + "DIR/");
    // A name that already exists on disk and stays.
    const PlannedEntry* taken = find(root + "B.txt");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->outcome, RenameOutcome::Failed);
    EXPECT_EQ(taken->conflict, NameConflict::ExistsOnDisk);
    EXPECT_EQ(find(root + "already.txt")->outcome, RenameOutcome::Unchanged);

    // Each folder is renamed before its subfolders, and the subfolders are still found.
    // Each is named as it is on disk at its turn, below its renamed parents.
    const QStringList chain = {root + "Top/", root + "top/Sub/", root + "top/sub/Deep/"};
    for (int i = 0; i < chain.size(); ++i) {
        const PlannedEntry* entry = find(chain[i]);
        ASSERT_TRUE(entry) << chain[i].toStdString();
        EXPECT_EQ(entry->outcome, RenameOutcome::Renamed) << chain[i].toStdString();
        if (i > 0) {
            EXPECT_LT(index(chain[i - 1]), index(chain[i]));
        }
    }
    // Only the last component changes: the chosen folder keeps its name.
    EXPECT_EQ(OutcomeOf(plan, *find(root + "top/sub/Deep/")).newPath, root + "top/sub/deep/");
    // A file in one of two folders that differ only in case is renamed inside its own.
    const PlannedEntry* twin = find(root + "DIR/f.TXT");
    ASSERT_TRUE(twin);
    EXPECT_EQ(twin->outcome, RenameOutcome::Renamed);
    EXPECT_EQ(OutcomeOf(plan, *twin).newPath, root + "DIR/f.txt");
    EXPECT_EQ(plan.report.failures.size(), 3u);
    // Each entry knows its place in the lists, where it is named as it is before the run.
    EXPECT_EQ(root + "Top/Sub/Deep/", ListedPath(plan, *find(root + "top/sub/Deep/")));
    EXPECT_EQ(root + "Top/Sub/", ListedPath(plan, *find(root + "top/Sub/")));
    EXPECT_EQ(root + "Top/Sub/Deep/Z.JPG", ListedPath(plan, *find(root + "Top/Sub/Deep/Z.JPG")));
    std::set<int> places;
    for (const PlannedEntry& entry : plan.entries) places.insert(entry.listed);
    EXPECT_EQ(plan.entries.size(), places.size());
    EXPECT_EQ(0, *places.begin());
    EXPECT_EQ(plan.lists.files.size() + plan.lists.folders.size() - 1, *places.rbegin());
}

// The follower of a plan follows its listing too: it hears the entries read, and a stop
// it asks for between two folders ends the plan there, with nothing foretold.
TEST(PlanCaseChange, AStopWhileTheFolderIsReadForetellsNothing) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    MakeTree(temp.path(), {"A/x.TXT", "B/y.TXT", "C/z.TXT", "top.TXT"});
    class Follower : public RecordingRunListener {
      public:
        explicit Follower(int folders) : folders_(folders) {}
        bool StopRequested() override { return ++asked > folders_; }
        void EntriesRead(qint64 entries) override { read = entries; }
        void EntryStarted(int, int, int) override { ++foretold; }
        int asked = 0;
        qint64 read = 0;
        int foretold = 0;

      private:
        int folders_;
    };
    const RunRequest request{CaseMode::Lower, temp.path(), true, true, true};
    Follower whole(1000);
    const RunPlan full = PlanCaseChange(request, SystemFileSystem(), SystemEnvironment(),
                                        SystemThreads(), PlanEntries::Kept, &whole);
    EXPECT_FALSE(full.report.stopped);
    EXPECT_EQ(whole.read, 7);  // 4 at the top, 1 in each folder below it
    EXPECT_EQ(whole.foretold, 7);

    Follower stopping(2);  // the top folder and one below it are read
    const RunPlan stopped = PlanCaseChange(request, SystemFileSystem(), SystemEnvironment(),
                                           SystemThreads(), PlanEntries::Kept, &stopping);
    EXPECT_TRUE(stopped.report.stopped);
    EXPECT_EQ(stopping.read, 5);
    EXPECT_EQ(stopping.foretold, 0);
    EXPECT_TRUE(stopped.entries.empty());
    EXPECT_EQ(stopped.report.renamed, 0);
}

}  // namespace
