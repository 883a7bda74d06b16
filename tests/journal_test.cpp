// SPDX-License-Identifier: GPL-3.0-or-later
// The journal of a run and its undo, on real temporary trees, with the state folder
// in a temporary folder of each test.
#include "core/journal/journal.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/run/run_plan.h"
#include "core/text/case_rules.h"
#include "core/text/names.h"
#include "killed_run.h"
#include "platform/journal_store.h"
#include "printers.h"
#include "recording_run_listener.h"
#include "state_folder.h"
#include "test_tree.h"

namespace {

class JournalTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(tree_.isValid()); }

    QString Root() const { return tree_.path(); }

    ScopedStateFolder state_;
    QTemporaryDir tree_;
};

RunRequest Recursive(const QString& folder, bool hidden = false, CaseMode mode = CaseMode::Upper) {
    RunRequest request;
    request.mode = mode;
    request.folder = folder;
    request.recursive = true;
    request.hidden = hidden;
    return request;
}

// Names that the journal's line format must carry unharmed: separators of its own,
// escapes, text beyond ASCII.
const QStringList kTree = {
    "Plain.txt",
    "tab\there.txt",
    "line\nbreak.txt",
    "per%cent 20%41.txt",
    "ärlig Fil.md",
    "Mapp Ett/",
    "Mapp Ett/inner file.c",
    "Mapp Ett/Djup/",
    "Mapp Ett/Djup/ß straße.txt",
    "mixed Case/",
    "mixed Case/README",
};

TEST(JournalFileTest, RecordsAppendedWhileTheDiskCatchesUpAreAllKept) {
    QTemporaryDir folder;
    const QString path = folder.filePath("test.journal");
    QByteArray expected;
    {
        std::unique_ptr<JournalFile> file;
        ASSERT_TRUE(SystemJournalStore().Create(path, &file).ok());
        // Some megabytes of records, with syncs under way as they are written.
        for (int i = 0; i < 100000; ++i) {
            const QByteArray record = "R\tf\tname " + QByteArray::number(i) + '\n';
            ASSERT_TRUE(file->Append(record).ok());
            expected += record;
            if (i % 5000 == 0) {
                ASSERT_TRUE(file->SyncInBackground().ok());
            }
            if (i == 50000) {
                ASSERT_TRUE(file->Sync().ok());
            }
        }
        ASSERT_TRUE(file->SyncInBackground().ok());  // still under way as the file closes
    }
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), expected);
}

TEST_F(JournalTest, UndoGivesEveryNameBackByteForByte) {
    MakeTree(Root(), kTree);
    const QStringList before = Snapshot(Root());
    for (const CaseMode caseIndex : {CaseMode::Upper, CaseMode::Lower, CaseMode::Correct}) {
        SCOPED_TRACE(static_cast<int>(caseIndex));
        RecordingRunListener listener;
        const RunReport run = JournaledRun(Recursive(Root(), false, caseIndex), listener);
        ASSERT_TRUE(run.failures.empty());
        ASSERT_GT(run.renamed, 0);
        ASSERT_NE(Snapshot(Root()), before);

        const std::optional<Journal> journal =
            LastJournal(SystemJournalStore(), SystemEnvironment());
        ASSERT_TRUE(journal);
        EXPECT_TRUE(journal->finished);
        EXPECT_FALSE(IsInterrupted(*journal, SystemJournalStore()));
        EXPECT_FALSE(InterruptedLastJournal(SystemJournalStore(), SystemEnvironment()));
        EXPECT_EQ(journal->folder, QDir(Root()).absolutePath());

        const RunReport undo =
            UndoJournal(*journal, SystemFileSystem(), SystemJournalStore(), SystemEnvironment());
        EXPECT_EQ(undo.renamed, run.renamed);
        EXPECT_TRUE(undo.failures.empty())
            << FailureReasonText(undo.failures[0], false).toStdString();
        EXPECT_EQ(Snapshot(Root()), before);
        EXPECT_TRUE(LastJournal(SystemJournalStore(), SystemEnvironment())->undone);
    }
}

TEST_F(JournalTest, OnlyTheNamesThatChangeAreRecorded) {
    MakeTree(Root(), {"done.txt", "Sub/", "Sub/also done.txt", "Sub/To Do.TXT"});
    RecordingRunListener listener;
    const RunReport run = JournaledRun(Recursive(Root(), false, CaseMode::Lower), listener);
    EXPECT_EQ(run.renamed, 2);
    EXPECT_EQ(run.unchanged, 2);
    const std::optional<Journal> journal = LastJournal(SystemJournalStore(), SystemEnvironment());
    ASSERT_TRUE(journal);
    ASSERT_EQ(journal->renames.size(), 2u);
    EXPECT_EQ(journal->renames[0].oldName, "To Do.TXT");
    EXPECT_EQ(journal->renames[1].oldName, "Sub");
    EXPECT_EQ(UndoJournal(*journal, SystemFileSystem(), SystemJournalStore(), SystemEnvironment())
                  .renamed,
              2);
    EXPECT_EQ(Tree(Root()),
              (QStringList{"Sub/", "Sub/To Do.TXT", "Sub/also done.txt", "done.txt"}));
}

TEST_F(JournalTest, UndoSkipsAndReportsEntriesChangedSinceTheRun) {
    MakeTree(Root(), {"a.txt", "b.txt", "c.txt", "d.txt", "sub/", "sub/e.txt"});
    RecordingRunListener listener;
    ASSERT_TRUE(JournaledRun(Recursive(Root()), listener).failures.empty());
    // By hand: one renamed, one deleted, one whose old name was taken by a new file.
    ASSERT_TRUE(QFile::rename(Root() + "/A.TXT", Root() + "/elsewhere.txt"));
    ASSERT_TRUE(QFile::remove(Root() + "/B.TXT"));
    WriteFile(Root() + "/c.txt", "new file");

    const RunReport undo =
        UndoJournal(*LastJournal(SystemJournalStore(), SystemEnvironment()), SystemFileSystem(),
                    SystemJournalStore(), SystemEnvironment());
    EXPECT_EQ(undo.renamed, 3);  // d.txt, sub/e.txt and sub/
    ASSERT_EQ(undo.failures.size(), 3u);
    std::map<QString, FailureCode> failures;
    for (const RunFailure& failure : undo.failures)
        failures[QDir(Root()).relativeFilePath(failure.path)] = failure.code;
    EXPECT_EQ(failures, (std::map<QString, FailureCode>{{"A.TXT", FailureCode::Vanished},
                                                        {"B.TXT", FailureCode::Vanished},
                                                        {"C.TXT", FailureCode::Taken}}));
    EXPECT_EQ(Snapshot(Root()),
              (QStringList{"C.TXT=c.txt", "c.txt=new file", "d.txt=d.txt", "elsewhere.txt=a.txt",
                           "sub/", "sub/e.txt=sub/e.txt"}));
    // Only C.TXT still has a name to give back: the run is partly undone, and held.
    EXPECT_EQ(undo.notGivenBack, 1);
    std::optional<Journal> journal =
        LastJournalNotUndone(SystemJournalStore(), SystemEnvironment());
    ASSERT_TRUE(journal);
    EXPECT_TRUE(journal->partlyUndone);
    EXPECT_FALSE(journal->undone);
    EXPECT_TRUE(IsHeldForUndo(*journal, SystemJournalStore()));

    // Once c.txt is free, the next undo gives back that name alone, and the run is undone.
    ASSERT_TRUE(QFile::rename(Root() + "/c.txt", Root() + "/new.txt"));
    const RunReport rest =
        UndoJournal(*journal, SystemFileSystem(), SystemJournalStore(), SystemEnvironment());
    EXPECT_EQ(rest.renamed, 1);
    EXPECT_EQ(rest.unchanged, 0);
    EXPECT_TRUE(rest.failures.empty());
    EXPECT_EQ(rest.notGivenBack, 0);
    EXPECT_EQ(Tree(Root()),
              (QStringList{"c.txt", "d.txt", "elsewhere.txt", "new.txt", "sub/", "sub/e.txt"}));
    EXPECT_FALSE(LastJournalNotUndone(SystemJournalStore(), SystemEnvironment()));
}

// How a run ended, as journals of an earlier version are read with the records added
// since: a run stopped, and one partly undone, whose renames not listed are given back (a
// temporary name of theirs no longer held); a record that lists a rename the journal does
// not hold is not to be trusted.
TEST_F(JournalTest, StoppedAndPartlyUndoneRunsAreReadBack) {
    const QByteArray head =
        "nomtide-journal\t2\nfolder\t/d\nP\t\nR\tf\ta\tA\nD\tnew\nR\tf\tb\tB\nT\t.t1\n"
        "D\ttemp\nR\tf\tc\tC\nD\tnew\n";
    const struct {
        const char* name;
        QByteArray tail;
        bool stopped;
        bool partlyUndone;
        std::vector<bool> givenBack;
        bool untrusted;
    } cases[] = {
        {"finished", "finished\n", false, false, {false, false, false}, false},
        {"stopped", "stopped\nfinished\n", true, false, {false, false, false}, false},
        {"partly undone",
         "finished\nU\t1\t.u1\npartly-undone\t2\n",
         false,
         true,
         {true, true, false},
         false},
        {"partly undone twice",
         "finished\npartly-undone\t0,2\npartly-undone\t2\n",
         false,
         true,
         {true, true, false},
         false},
        {"then undone",
         "finished\npartly-undone\t2\nundone\n",
         false,
         false,
         {true, true, false},
         false},
        {"beyond the renames",
         "finished\npartly-undone\t3\n",
         false,
         false,
         {false, false, false},
         true},
        {"not a number",
         "finished\npartly-undone\t1,x\n",
         false,
         false,
         {false, false, false},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Root() + "/run.journal";
        WriteFile(path, head + c.tail);
        const std::optional<Journal> journal = ReadJournal(path, SystemJournalStore());
        ASSERT_TRUE(journal);
        EXPECT_EQ(journal->stopped, c.stopped);
        EXPECT_EQ(journal->partlyUndone, c.partlyUndone);
        EXPECT_EQ(journal->untrusted, c.untrusted);
        ASSERT_EQ(journal->renames.size(), 3u);
        std::vector<bool> givenBack;
        for (const JournalRename& rename : journal->renames) givenBack.push_back(rename.givenBack);
        EXPECT_EQ(givenBack, c.givenBack);
        // B was left under its temporary name; given back, it holds none.
        EXPECT_EQ(TemporaryPathsOf(*journal).isEmpty(), c.givenBack[1] || journal->undone);
    }
}

TEST_F(JournalTest, OnlyTheNewestJournalsAreKept) {
    QStringList made;
    for (int i = 0; i < kJournalsKept + 3; ++i) {
        QString error;
        std::unique_ptr<RunJournal> journal =
            RunJournal::Begin(Root(), &error, SystemJournalStore(), SystemEnvironment());
        ASSERT_TRUE(journal) << error.toStdString();
        made.append(journal->Path());
        ASSERT_TRUE(journal->Finish().ok());
    }
    EXPECT_EQ(JournalPaths(SystemJournalStore(), SystemEnvironment()), made.mid(3));
    EXPECT_EQ(LastJournal(SystemJournalStore(), SystemEnvironment())->path, made.last());
}

// A journal an undo still has to take is passed over when the oldest are removed: one
// whose run did not finish, one whose run left an entry under a temporary name, and one
// partly undone. One
// that finished cleanly, or whose run was undone since, goes as before.
TEST_F(JournalTest, JournalsHeldForUndoOutliveTheNewestTen) {
    const auto begin = [this](QStringList* made) {
        QString error;
        std::unique_ptr<RunJournal> journal =
            RunJournal::Begin(Root(), &error, SystemJournalStore(), SystemEnvironment());
        EXPECT_TRUE(journal) << error.toStdString();
        if (journal) made->append(journal->Path());
        return journal;
    };
    MakeTree(Root(), {".nomtide-9-9.tmp"});  // where the second run below left b.txt
    QStringList made;
    ASSERT_TRUE(begin(&made)->Finish().ok());
    {
        const std::unique_ptr<RunJournal> interrupted = begin(&made);
        ASSERT_TRUE(interrupted->RenameStarting("", "a.txt", "A.TXT", false).ok());
    }
    {
        const std::unique_ptr<RunJournal> leftUnderTemporary = begin(&made);
        ASSERT_TRUE(leftUnderTemporary->RenameStarting("", "b.txt", "B.TXT", false).ok());
        leftUnderTemporary->TemporaryNameChosen(".nomtide-9-9.tmp");
        leftUnderTemporary->RenameFinished(
            {RenameOutcome::Failed, FailureCode::LeftUnderTemporaryName, {}, ".nomtide-9-9.tmp"});
        ASSERT_TRUE(leftUnderTemporary->Finish().ok());
    }
    {
        const std::unique_ptr<RunJournal> undone = begin(&made);
        ASSERT_TRUE(undone->RenameStarting("", "c.txt", "C.TXT", false).ok());
    }
    ASSERT_TRUE(UndoJournal(*ReadJournal(made.last(), SystemJournalStore()), SystemFileSystem(),
                            SystemJournalStore(), SystemEnvironment())
                    .failures.empty());
    {
        // Its undo cannot give D.TXT back while another d.txt has the name.
        MakeTree(Root(), {"D.TXT", "d.txt"});
        const std::unique_ptr<RunJournal> partlyUndone = begin(&made);
        ASSERT_TRUE(partlyUndone->RenameStarting("", "d.txt", "D.TXT", false).ok());
        partlyUndone->RenameFinished({RenameOutcome::Renamed, FailureCode::None, {}, {}});
        ASSERT_TRUE(partlyUndone->Finish().ok());
    }
    ASSERT_EQ(UndoJournal(*ReadJournal(made.last(), SystemJournalStore()), SystemFileSystem(),
                          SystemJournalStore(), SystemEnvironment())
                  .notGivenBack,
              1);
    for (int i = 0; i < kJournalsKept; ++i) ASSERT_TRUE(begin(&made)->Finish().ok());

    EXPECT_EQ(JournalPaths(SystemJournalStore(), SystemEnvironment()),
              (QStringList{made[1], made[2], made[4]} + made.mid(5)));
    // Undone, they go with the next run.
    ASSERT_TRUE(QFile::remove(Root() + "/d.txt"));
    for (const QString& path : {made[1], made[2], made[4]})
        ASSERT_TRUE(UndoJournal(*ReadJournal(path, SystemJournalStore()), SystemFileSystem(),
                                SystemJournalStore(), SystemEnvironment())
                        .failures.empty());
    EXPECT_EQ(Tree(Root()), (QStringList{"b.txt", "d.txt"}));
    ASSERT_TRUE(begin(&made)->Finish().ok());
    EXPECT_EQ(JournalPaths(SystemJournalStore(), SystemEnvironment()),
              made.mid(made.size() - kJournalsKept));
}

// Journals are searched for temporary names a block at a time: a record that begins
// at the end of one block and goes on in the next is found all the same.
TEST_F(JournalTest, ATemporaryNameAcrossTheReadingBlocksIsHeld) {
    constexpr qsizetype kBlock = 256 * 1024;
    const QByteArray prefix = "nomtide-journal\t1\nfolder\t" + QFile::encodeName(Root()) + '\n';
    const QByteArray renamed = "R\tf\t\tx.txt\tX.TXT\n";
    const QByteArray temporary = "T\t.nomtide-9-9.tmp\n";
    ASSERT_TRUE(QDir().mkpath(JournalFolder(SystemEnvironment())));
    for (const qsizetype offset : {-3, -2, -1, 0, 1}) {
        SCOPED_TRACE(offset);
        // One long record before, so that the line break ahead of "T" lands at Offset
        // from the end of the first block.
        const qsizetype padding = kBlock + offset - prefix.size() - renamed.size() + 1 -
                                  qsizetype(sizeof "R\tf\t\t\tA\nD\tnew\n" - 1);
        ASSERT_GT(padding, 0);
        const QByteArray content =
            prefix + "R\tf\t\t" + QByteArray(padding, 'a') + "\tA\nD\tnew\n" + renamed + temporary;
        ASSERT_EQ(content.indexOf("\nT\t"), kBlock + offset);
        WriteFile(JournalFolder(SystemEnvironment()) + "/0000000001.journal", content);
        EXPECT_EQ(HeldTemporaryPaths(SystemJournalStore(), SystemEnvironment()),
                  QStringList{QDir(Root()).filePath(".nomtide-9-9.tmp")});
    }
}

TEST_F(JournalTest, UndoAfterARunKilledMidwayGivesEveryNameBack) {
    struct Case {
        const char* name;
        int killAtEntry;      // the run is killed before this entry (from 1), or
        int killAtTemporary;  // once a file is under this temporary name (from 1)
        bool leftUnderTemporary;
    };
    const Case cases[] = {
        {"between renames of files", 30, 0, false},
        {"during the folders", 205, 0, false},
        {"under a temporary name", 0, 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tree;
        ASSERT_TRUE(tree.isValid());
        QStringList entries;
        for (int folder = 0; folder < 10; ++folder) {
            for (int file = 0; file < 20; ++file)
                entries.append(QStringLiteral("Dir %1/sub/file %2.txt").arg(folder).arg(file));
        }
        MakeTree(tree.path(), entries);
        const QStringList before = Snapshot(tree.path());

        ASSERT_TRUE(RunKilled(Recursive(tree.path()), c.killAtEntry, c.killAtTemporary, true));
        const QStringList after = Snapshot(tree.path());
        ASSERT_NE(after, before);
        const bool underTemporary = after.join('\n').contains(".nomtide-");
        ASSERT_EQ(underTemporary, c.leftUnderTemporary) << after.join('\n').toStdString();

        const std::optional<Journal> journal =
            LastJournal(SystemJournalStore(), SystemEnvironment());
        ASSERT_TRUE(journal);
        EXPECT_TRUE(IsInterrupted(*journal, SystemJournalStore()));
        const std::optional<Journal> interrupted =
            InterruptedLastJournal(SystemJournalStore(), SystemEnvironment());
        ASSERT_TRUE(interrupted);
        EXPECT_EQ(interrupted->renames.size(), journal->renames.size());
        if (c.leftUnderTemporary) {
            // A later run that shows hidden entries leaves the temporary name alone.
            const QStringList held = HeldTemporaryPaths(SystemJournalStore(), SystemEnvironment());
            ASSERT_EQ(held.size(), 1);
            ASSERT_TRUE(QFile::exists(held[0])) << held[0].toStdString();
            RunRequest later = Recursive(tree.path(), true, CaseMode::Lower);
            later.held = held;
            const RunPlan plan =
                PlanCaseChange(later, SystemFileSystem(), SystemEnvironment(), SystemThreads());
            ASSERT_EQ(plan.report.failures.size(), 1u);
            EXPECT_EQ(plan.report.failures[0].code, FailureCode::HeldByUnfinishedRun);
            // Named as the plan leaves its folders.
            EXPECT_EQ(QFileInfo(plan.report.failures[0].path).fileName(),
                      QFileInfo(held[0]).fileName());
            for (const PlannedEntry& entry : plan.entries) {
                const QString path = OutcomeOf(plan, entry).path;
                EXPECT_FALSE(path.contains(".nomtide-")) << path.toStdString();
            }
        }

        const RunReport undo =
            UndoJournal(*journal, SystemFileSystem(), SystemJournalStore(), SystemEnvironment());
        EXPECT_TRUE(undo.failures.empty())
            << FailureReasonText(undo.failures[0], false).toStdString();
        EXPECT_EQ(Snapshot(tree.path()), before);
        EXPECT_FALSE(IsInterrupted(*LastJournal(SystemJournalStore(), SystemEnvironment()),
                                   SystemJournalStore()));
    }
}

TEST_F(JournalTest, AnUndoKilledMidwayIsTakenUpByTheNext) {
    QStringList entries;
    for (int file = 0; file < 40; ++file)
        entries.append(QStringLiteral("Sub/file %1.txt").arg(file));
    MakeTree(Root(), entries);
    const QStringList before = Snapshot(Root());
    RecordingRunListener listener;
    ASSERT_TRUE(JournaledRun(Recursive(Root()), listener).failures.empty());

    // The undo's case-only renames go through temporary names; it is killed under the 10th.
    const pid_t child = ::fork();
    if (child == 0) {
        KillingFileSystem fileSystem(10, true);
        UndoJournal(*LastJournal(SystemJournalStore(), SystemEnvironment()), fileSystem,
                    SystemJournalStore(), SystemEnvironment());
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // Each temporary name of the undo is held; one of them is still there.
    const QStringList held = HeldTemporaryPaths(SystemJournalStore(), SystemEnvironment());
    EXPECT_EQ(held.size(), 10);
    EXPECT_EQ(std::count_if(held.begin(), held.end(),
                            [](const QString& path) { return QFile::exists(path); }),
              1);

    const RunReport undo =
        UndoJournal(*LastJournal(SystemJournalStore(), SystemEnvironment()), SystemFileSystem(),
                    SystemJournalStore(), SystemEnvironment());
    EXPECT_TRUE(undo.failures.empty()) << FailureReasonText(undo.failures[0], false).toStdString();
    EXPECT_EQ(undo.unchanged, 10);  // given back by the killed undo: the folder and 9 files
    EXPECT_EQ(Snapshot(Root()), before);
    EXPECT_TRUE(HeldTemporaryPaths(SystemJournalStore(), SystemEnvironment()).isEmpty());
}

}  // namespace
