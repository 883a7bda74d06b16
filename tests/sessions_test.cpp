// SPDX-License-Identifier: GPL-3.0-or-later
// The run and the undo sessions driven by a scripted front end: every answer, every
// stop and every fault at its step, over the in-memory file system and real trees.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/interrupted_run.h"
#include "app/run_history.h"
#include "app/run_request.h"
#include "app/sessions.h"
#include "core/text/crc32c.h"
#include "faulty_journal_store.h"
#include "killed_run.h"
#include "memory_environment.h"
#include "memory_file_system.h"
#include "memory_services.h"
#include "state_folder.h"
#include "test_tree.h"

namespace {

// Answers each question as scripted and records what the session told it, as one line
// per call.
class ScriptedFrontEnd : public FrontEnd {
  public:
    Answer run = Answer::Yes;
    Answer withoutJournal = Answer::No;
    Answer undo = Answer::Yes;
    // The step during which a stop is asked, and after how many of its entries.
    std::optional<WorkStep> stopIn;
    int stopAfter = 0;
    QStringList calls;
    // Called at each entry's progress, as time passes during the work.
    std::function<void()> onProgress;

    void StepStarted(WorkStep step) override {
        step_ = step;
        entries_ = 0;
        calls.append("start " + Name(step));
    }
    void StepEnded(WorkStep step) override { calls.append("end " + Name(step)); }
    void Progress(int, int, int) override {
        ++entries_;
        if (onProgress) onProgress();
    }
    bool StopRequested() override { return stopIn == step_ && entries_ >= stopAfter; }
    // Given the plan and the flags of the entries to leave out, when the run is confirmed.
    std::function<void(const RunPlan&, std::vector<bool>*)> leaveOut;

    Answer ConfirmRun(const RunPlan& plan, std::vector<bool>* leftOut) override {
        calls.append(QStringLiteral("confirm %1").arg(plan.report.renamed));
        if (leaveOut) leaveOut(plan, leftOut);
        return run;
    }
    Answer ConfirmRunWithoutJournal(const QString&) override {
        calls.append("without journal");
        return withoutJournal;
    }
    Answer ConfirmUndo(const Journal&, int count, int runs, bool interrupted) override {
        calls.append(QStringLiteral("undo %1%2%3")
                         .arg(count)
                         .arg(runs > 1 ? QStringLiteral(" in %1 runs").arg(runs) : QString())
                         .arg(interrupted ? " interrupted" : ""));
        return undo;
    }

  private:
    static QString Name(WorkStep step) {
        switch (step) {
            case WorkStep::Reading:
                return "reading";
            case WorkStep::Files:
                return "files";
            case WorkStep::Folders:
                return "folders";
            case WorkStep::Undoing:
                return "undoing";
        }
        return {};
    }
    std::optional<WorkStep> step_;
    int entries_ = 0;
};

RunRequest Request(const QString& folder) {
    RunRequest request;
    request.mode = CaseMode::Upper;
    request.folder = folder;
    request.recursive = true;
    return request;
}

// Every answer and every stop before anything is renamed leaves the disk as it was; the
// steps come in the order of the run.
TEST(RunSessionSteps, EachAnswerAndStopBeforeTheRenamesChangesNothing) {
    struct Case {
        const char* name;
        Answer answer;
        std::optional<WorkStep> stopIn;
        SessionEnd end;
        QStringList calls;
    };
    const Case cases[] = {
        {"no",
         Answer::No,
         {},
         SessionEnd::AnsweredNo,
         {"start reading", "end reading", "confirm 3"}},
        {"no one to ask",
         Answer::CannotAsk,
         {},
         SessionEnd::CannotAsk,
         {"start reading", "end reading", "confirm 3"}},
        {"stop while reading",
         Answer::Yes,
         WorkStep::Reading,
         SessionEnd::ReadingStopped,
         {"start reading", "end reading"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryServices memory;
        MemoryFileSystem& fs = memory.fileSystem;
        fs.Add({"/d/a.txt", "/d/Sub/b.txt"});
        ScriptedFrontEnd frontEnd;
        frontEnd.run = c.answer;
        frontEnd.stopIn = c.stopIn;
        const SessionResult result = RunSession(Request("/d"), frontEnd, {}, memory.All());
        EXPECT_EQ(c.end, result.end);
        EXPECT_EQ(c.calls, frontEnd.calls);
        EXPECT_EQ((QStringList{"Sub/", "Sub/b.txt=/d/Sub/b.txt", "a.txt=/d/a.txt"}), fs.Tree("/d"));
    }
}

// A stop in the folder phase comes after the files and the first folder are renamed; the
// run says what it left.
TEST(RunSessionSteps, AStopAmongTheFoldersEndsTheRunThere) {
    MemoryFileSystem fs;
    fs.Add({"/d/a.txt", "/d/One/", "/d/Two/", "/d/Three/"});
    MemoryServices memory;
    memory.environment.variables["XDG_STATE_HOME"] = "/state";
    ScriptedFrontEnd frontEnd;
    frontEnd.stopIn = WorkStep::Folders;
    frontEnd.stopAfter = 1;
    const SessionResult result = RunSession(Request("/d"), frontEnd, {}, memory.Over(fs));
    EXPECT_EQ(SessionEnd::Done, result.end);
    EXPECT_TRUE(result.report.stopped);
    EXPECT_EQ(2, result.report.renamed);
    EXPECT_EQ(2, result.report.left);
    EXPECT_EQ((QStringList{"start reading", "end reading", "confirm 4", "start files", "end files",
                           "start folders", "end folders"}),
              frontEnd.calls);
    EXPECT_EQ(2, fs.Tree("/d").filter(QRegularExpression("^[A-Z.]+/?(=|$)")).size())
        << fs.Tree("/d").join(' ').toStdString();
}

// The names on disk below /d (the last component of each path) still in lower case.
int LowerCaseNames(MemoryFileSystem& fs) {
    int count = 0;
    for (const QString& line : fs.Tree("/d")) {
        const QString path = line.section(u'=', 0, 0);
        const QString name =
            path.endsWith(u'/') ? path.chopped(1).section(u'/', -1) : path.section(u'/', -1);
        count += name != name.toUpper();
    }
    return count;
}

// After a stop the sums are exact: the entries not reached whose names needed no change
// count as unchanged, not as left; left is what the disk still shows to change. The undo
// of the run stopped so counts as left what it had still to give back.
TEST(RunSessionSteps, AStopLeavesExactSums) {
    struct {
        WorkStep stopIn;
        int stopAfter;
    } cases[] = {{WorkStep::Files, 4}, {WorkStep::Files, 6}, {WorkStep::Folders, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stopAfter);
        MemoryServices memory;
        MemoryFileSystem& fs = memory.fileSystem;
        fs.Add({"/d/a.txt", "/d/B.TXT", "/d/c.txt", "/d/D.TXT", "/d/e.txt", "/d/F/", "/d/g/",
                "/d/g/h.txt", "/d/g/I.TXT"});
        memory.environment.variables["XDG_STATE_HOME"] = "/state";
        const SessionServices services = memory.All();
        ScriptedFrontEnd frontEnd;
        frontEnd.stopIn = c.stopIn;
        frontEnd.stopAfter = c.stopAfter;
        const SessionResult run = RunSession(Request("/d"), frontEnd, {}, services);
        ASSERT_EQ(SessionEnd::Done, run.end);
        EXPECT_TRUE(run.report.stopped);
        EXPECT_TRUE(run.report.failures.empty());
        EXPECT_EQ(4, run.report.unchanged);  // B.TXT, D.TXT, F/, I.TXT, reached or not
        EXPECT_EQ(5, run.report.renamed + run.report.left);
        EXPECT_EQ(run.report.left, LowerCaseNames(fs));

        ScriptedFrontEnd undo;
        undo.stopIn = WorkStep::Undoing;
        undo.stopAfter = 1;
        const SessionResult undone = UndoSession(UndoTarget::LastRun, undo, services);
        ASSERT_EQ(SessionEnd::Done, undone.end);
        EXPECT_EQ(QStringLiteral("undo %1").arg(run.report.renamed), undo.calls.value(0));
        EXPECT_EQ(run.report.renamed > 1, undone.report.stopped);
        EXPECT_EQ(1, undone.report.renamed);
        EXPECT_EQ(run.report.renamed - 1, undone.report.left);
        EXPECT_EQ(run.report.left + 1, LowerCaseNames(fs));
    }
}

TEST(RunSessionSteps, FolderChecksComeFirst) {
    MemoryServices memory;
    MemoryFileSystem& fs = memory.fileSystem;
    fs.Add({"/d/a.txt"});
    for (const auto& [folder, end] : std::vector<std::pair<QString, SessionEnd>>{
             {"", SessionEnd::NoSuchFolder},
             {"/missing", SessionEnd::NoSuchFolder},
             {"/d/a.txt", SessionEnd::NoSuchFolder},
             {QStringLiteral("/d\\0x"), SessionEnd::NoSuchFolder},
         }) {
        ScriptedFrontEnd frontEnd;
        EXPECT_EQ(end, RunSession(Request(folder), frontEnd, {}, memory.All()).end)
            << folder.toStdString();
        EXPECT_TRUE(frontEnd.calls.isEmpty());
    }
    ScriptedFrontEnd frontEnd;
    EXPECT_EQ(SessionEnd::RootFolder, RunSession(Request("/"), frontEnd, {}, memory.All()).end);
    // A folder that the services resolve to the root is the root.
    MemoryFileSystem linked;
    linked.Add({"/d/a.txt"});
    Services toRoot = memory.Over(linked);
    toRoot.realPath = [](const QString& path) {
        return path == "/d" ? QStringLiteral("/") : ResolvedAsText(path);
    };
    EXPECT_EQ(SessionEnd::RootFolder, RunSession(Request("/d"), frontEnd, {}, toRoot).end);
    EXPECT_TRUE(frontEnd.calls.isEmpty());
}

// A plan that renames nothing is handed back without a question.
TEST(RunSessionSteps, NothingToRenameAsksNothing) {
    MemoryServices memory;
    memory.fileSystem.Add({"/d/A.TXT"});
    ScriptedFrontEnd frontEnd;
    const SessionResult result = RunSession(Request("/d"), frontEnd, {}, memory.All());
    EXPECT_EQ(SessionEnd::NothingToRename, result.end);
    EXPECT_EQ(1, result.plan.report.unchanged);
    EXPECT_EQ((QStringList{"start reading", "end reading"}), frontEnd.calls);
}

// On a real tree: the run with its journal, a stop in each phase, and the undo of what
// was done, stopped and taken up again.
TEST(RunSessionOnDisk, RunStopAndUndo) {
    MemoryServices memory;  // the journals in memory
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    MakeTree(d, {"a.txt", "b.txt", "c.txt", "Sub/", "Sub/d.txt"});

    ScriptedFrontEnd frontEnd;
    frontEnd.stopIn = WorkStep::Files;
    frontEnd.stopAfter = 2;
    SessionResult result = RunSession(Request(d), frontEnd, {}, memory.OnDisk());
    EXPECT_EQ(SessionEnd::Done, result.end);
    EXPECT_TRUE(result.report.stopped);
    EXPECT_EQ(2, result.report.renamed);
    EXPECT_EQ(3, result.report.left);  // two files and the folder
    EXPECT_EQ(
        (QStringList{"start reading", "end reading", "confirm 5", "start files", "end files"}),
        frontEnd.calls);
    ASSERT_EQ(KeptRuns(memory.OnDisk()).size(), 1u);
    EXPECT_EQ(KeptRuns(memory.OnDisk())[0].state, KeptRunState::Stopped);
    EXPECT_EQ(KeptRuns(memory.OnDisk())[0].renamed, 2);

    ScriptedFrontEnd undo;
    undo.undo = Answer::No;
    EXPECT_EQ(SessionEnd::AnsweredNo, UndoSession(UndoTarget::LastRun, undo, memory.OnDisk()).end);
    EXPECT_EQ(SessionEnd::NotInterrupted,
              UndoSession(UndoTarget::InterruptedRun, undo, memory.OnDisk()).end);
    undo.undo = Answer::Yes;
    undo.stopIn = WorkStep::Undoing;
    undo.stopAfter = 1;
    result = UndoSession(UndoTarget::LastRun, undo, memory.OnDisk());
    EXPECT_EQ(SessionEnd::Done, result.end);
    EXPECT_TRUE(result.report.stopped);
    EXPECT_EQ(1, result.report.renamed);
    EXPECT_EQ(1, result.report.left);
    EXPECT_EQ(KeptRuns(memory.OnDisk())[0].state, KeptRunState::PartlyUndone);

    // Partly undone: the next undo gives back the rest, and then there is no more.
    ScriptedFrontEnd rest;
    result = UndoSession(UndoTarget::LastRun, rest, memory.OnDisk());
    EXPECT_EQ(SessionEnd::Done, result.end);
    EXPECT_EQ((QStringList{"undo 1", "start undoing", "end undoing"}), rest.calls);
    EXPECT_FALSE(result.report.stopped);
    EXPECT_EQ(1, result.report.renamed);
    EXPECT_EQ(0, result.report.unchanged);
    EXPECT_EQ(KeptRuns(memory.OnDisk())[0].state, KeptRunState::Undone);
    EXPECT_EQ((QStringList{"Sub/", "Sub/d.txt", "a.txt", "b.txt", "c.txt"}), Tree(d));
    EXPECT_EQ(SessionEnd::AlreadyUndone,
              UndoSession(UndoTarget::LastRun, rest, memory.OnDisk()).end);
}

// An undo that cannot give every name back leaves the run partly undone: another entry
// took the old name of a file and of a folder (whose entry below waits for it), and the
// user deleted one. The next undo, once the names are free, gives back exactly the names
// left; the one deleted does not hold the run back.
TEST(RunSessionOnDisk, AnUndoBlockedForSomeNamesIsTakenUpOnceTheyAreFree) {
    MemoryServices memory;
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    MakeTree(d, {"a.txt", "b.txt", "c.txt", "d.txt", "Sub/", "Sub/e.txt"});
    ScriptedFrontEnd frontEnd;
    ASSERT_EQ(RunSession(Request(d), frontEnd, {}, memory.OnDisk()).report.renamed, 6);
    MakeTree(d, {"b.txt", "Sub/"});  // another program's
    ASSERT_TRUE(QFile::remove(d + "/D.TXT"));

    SessionResult result = UndoSession(UndoTarget::LastRun, frontEnd, memory.OnDisk());
    EXPECT_EQ(result.end, SessionEnd::Done);
    EXPECT_EQ(frontEnd.calls.last(), "end undoing");
    EXPECT_TRUE(frontEnd.calls.contains("undo 6"));
    EXPECT_EQ(result.report.renamed, 2);  // a.txt, c.txt
    EXPECT_EQ(result.report.failures.size(), 4u);
    EXPECT_EQ(result.report.notGivenBack, 3);  // B.TXT, SUB/ and SUB/E.TXT
    EXPECT_EQ(Tree(d),
              (QStringList{"B.TXT", "SUB/", "SUB/E.TXT", "Sub/", "a.txt", "b.txt", "c.txt"}));
    std::vector<KeptRun> runs = KeptRuns(memory.OnDisk());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].state, KeptRunState::PartlyUndone);
    EXPECT_EQ(runs[0].renamed, 6);

    // Still taken: the same three are tried again, and nothing else.
    ScriptedFrontEnd again;
    result = UndoSession(UndoTarget::LastRun, again, memory.OnDisk());
    EXPECT_EQ(again.calls.value(0), "undo 3");
    EXPECT_EQ(result.report.renamed, 0);
    EXPECT_EQ(result.report.failures.size(), 3u);
    EXPECT_EQ(result.report.notGivenBack, 3);

    ASSERT_TRUE(QFile::remove(d + "/b.txt"));
    ASSERT_TRUE(QDir(d).rmdir("Sub"));
    ScriptedFrontEnd freed;
    result = UndoSession(UndoTarget::LastRun, freed, memory.OnDisk());
    EXPECT_EQ(freed.calls.value(0), "undo 3");
    EXPECT_EQ(result.report.renamed, 3);
    EXPECT_EQ(result.report.unchanged, 0);
    EXPECT_TRUE(result.report.failures.empty());
    EXPECT_EQ(result.report.notGivenBack, 0);
    EXPECT_EQ(Tree(d), (QStringList{"Sub/", "Sub/e.txt", "a.txt", "b.txt", "c.txt"}));
    runs = KeptRuns(memory.OnDisk());
    EXPECT_EQ(runs[0].state, KeptRunState::Undone);
    EXPECT_EQ(runs[0].renamed, 6);
    EXPECT_EQ(UndoSession(UndoTarget::LastRun, freed, memory.OnDisk()).end,
              SessionEnd::AlreadyUndone);
}

// On a real tree: the entries the front end leaves out are not renamed, a folder left out
// keeps everything below it as it was even where the front end ticks it, and everything
// else is renamed; the report and the journal (what the undo gives back) count only what
// ran.
TEST(RunSessionOnDisk, EntriesLeftOutAreLeftAlone) {
    const QStringList tree = {"a.txt",   "b.txt",        "Sub/",   "Sub/c.txt",
                              "Sub/In/", "Sub/In/d.txt", "Other/", "Other/e.txt"};
    const struct {
        const char* name;
        QStringList leftOut;  // listed paths below the folder
        QStringList after;
        int renamed;
    } cases[] = {
        {"none",
         {},
         {"A.TXT", "B.TXT", "OTHER/", "OTHER/E.TXT", "SUB/", "SUB/C.TXT", "SUB/IN/",
          "SUB/IN/D.TXT"},
         8},
        {"one file",
         {"b.txt"},
         {"A.TXT", "OTHER/", "OTHER/E.TXT", "SUB/", "SUB/C.TXT", "SUB/IN/", "SUB/IN/D.TXT",
          "b.txt"},
         7},
        {"a file in a folder that is renamed",
         {"Sub/In/d.txt"},
         {"A.TXT", "B.TXT", "OTHER/", "OTHER/E.TXT", "SUB/", "SUB/C.TXT", "SUB/IN/",
          "SUB/IN/d.txt"},
         7},
        {"a folder, its contents ticked",
         {"Sub/"},
         {"A.TXT", "B.TXT", "OTHER/", "OTHER/E.TXT", "Sub/", "Sub/In/", "Sub/In/d.txt",
          "Sub/c.txt"},
         4},
        {"a subfolder and a file",
         {"Sub/In/", "a.txt"},
         {"B.TXT", "OTHER/", "OTHER/E.TXT", "SUB/", "SUB/C.TXT", "SUB/In/", "SUB/In/d.txt",
          "a.txt"},
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryServices memory;  // the journals in memory
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        const QString d = temp.path();
        MakeTree(d, tree);
        ScriptedFrontEnd frontEnd;
        frontEnd.leaveOut = [&](const RunPlan& plan, std::vector<bool>* leftOut) {
            for (const PlannedEntry& entry : plan.entries)
                leftOut->push_back(c.leftOut.contains(ListedPath(plan, entry).mid(d.size() + 1)));
        };
        const SessionResult result = RunSession(Request(d), frontEnd, {}, memory.OnDisk());
        EXPECT_EQ(SessionEnd::Done, result.end);
        EXPECT_EQ(QStringLiteral("confirm 8"), frontEnd.calls.value(2));
        EXPECT_EQ(c.after, Tree(d));
        EXPECT_EQ(c.renamed, result.report.renamed);
        EXPECT_EQ(0, result.report.unchanged);
        EXPECT_TRUE(result.report.failures.empty());
        ScriptedFrontEnd undo;
        undo.undo = Answer::No;
        EXPECT_EQ(SessionEnd::AnsweredNo,
                  UndoSession(UndoTarget::LastRun, undo, memory.OnDisk()).end);
        EXPECT_EQ(QStringList{QStringLiteral("undo %1").arg(c.renamed)}, undo.calls);
    }
}

// On a real tree: a run killed with a file under a temporary name, and a later run that
// leaves that file alone and renames the folder above it. One undo gives every name back:
// the later run's first, so that the killed run finds its folder where it left it.
TEST(RunSessionOnDisk, ARunKilledUnderATemporaryNameIsUndoneAfterTheLaterRun) {
    ScopedStateFolder state;
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    QStringList entries;
    for (int file = 0; file < 10; ++file)
        entries.append(QStringLiteral("Sub/file %1.txt").arg(file));
    MakeTree(d, entries);
    const QStringList before = Tree(d);

    ASSERT_TRUE(RunKilled(Request(d), 0, 4, true));
    ASSERT_EQ(1, HeldTemporaryPaths(SystemJournalStore(), SystemEnvironment()).size());
    RunRequest later = Request(d);
    later.hidden = true;
    ScriptedFrontEnd run;
    ASSERT_EQ(SessionEnd::Done, RunSession(later, run, {}, SystemServices()).end);
    ASSERT_TRUE(Tree(d).contains("SUB/"));
    ASSERT_EQ(1, Tree(d).filter(".nomtide-").size()) << Tree(d).join(' ').toStdString();

    ScriptedFrontEnd undo;
    const SessionResult result = UndoSession(UndoTarget::LastRun, undo, SystemServices());
    EXPECT_EQ(SessionEnd::Done, result.end);
    // The later run: six files and the folder; the killed one: three files and the held one.
    EXPECT_EQ((QStringList{"undo 11 in 2 runs", "start undoing", "end undoing"}), undo.calls);
    EXPECT_EQ(11, result.report.renamed);
    EXPECT_TRUE(result.report.failures.empty());
    EXPECT_EQ(before, Tree(d));
    EXPECT_TRUE(HeldTemporaryPaths(SystemJournalStore(), SystemEnvironment()).isEmpty());
    EXPECT_EQ(SessionEnd::AlreadyUndone,
              UndoSession(UndoTarget::LastRun, undo, SystemServices()).end);
}

// Where the system has no rename that refuses to replace, a file takes its new name as a
// second name first. A run killed between the second name and the removal of the first
// leaves one file under two names; the undo finishes that step and gives the name back,
// and so does a later run once it is confirmed, before its first rename, so that the file
// is not refused for the name it already has. Directly or through a temporary name, one
// undo then restores the tree.
TEST(RunSessionOnDisk, ARunKilledBetweenTheTwoNamesOfAFileIsFinished) {
    for (const bool twoSteps : {false, true}) {
        for (const bool laterRun : {false, true}) {
            SCOPED_TRACE(std::string(twoSteps ? "temporary name" : "direct") +
                         (laterRun ? ", later run" : ""));
            ScopedStateFolder state;
            QTemporaryDir temp;
            ASSERT_TRUE(temp.isValid());
            const QString d = temp.path();
            MakeTree(d, {"a.txt", "b.txt", "c.txt"});
            const QStringList before = Tree(d, true);

            // Direct: killed with b.txt also named B.TXT; through a temporary name:
            // with a.txt's temporary name also named A.TXT.
            ASSERT_TRUE(RunKilled(Request(d), 0, 0, twoSteps, 2));
            ASSERT_EQ(4, Tree(d).size()) << Tree(d).join(' ').toStdString();
            if (laterRun) {
                ScriptedFrontEnd run;
                ASSERT_EQ(SessionEnd::Done, RunSession(Request(d), run, {}, SystemServices()).end);
                EXPECT_EQ((QStringList{"A.TXT=a.txt", "B.TXT=b.txt", "C.TXT=c.txt"}),
                          Tree(d, true));
            }
            ScriptedFrontEnd undo;
            const SessionResult result = UndoSession(UndoTarget::LastRun, undo, SystemServices());
            EXPECT_EQ(SessionEnd::Done, result.end);
            EXPECT_TRUE(result.report.failures.empty())
                << FailureReasonText(result.report.failures[0], false).toStdString();
            EXPECT_EQ(before, Tree(d, true));
        }
    }
}

// The request of what the user gave: neither files nor folders asked for means both;
// the rest as given.
TEST(RunRequestDefaults, NeitherFilesNorFoldersMeansBoth) {
    const struct {
        bool files, folders;
        bool wantFiles, wantFolders;
    } cases[] = {{false, false, true, true},
                 {true, false, true, false},
                 {false, true, false, true},
                 {true, true, true, true}};
    for (const auto& c : cases) {
        const RunRequest request =
            RequestOf({CaseMode::Lower, "/d", true, c.files, c.folders, true, {"*.tmp"}});
        EXPECT_EQ(c.wantFiles, request.files) << c.files << c.folders;
        EXPECT_EQ(c.wantFolders, request.folders) << c.files << c.folders;
        EXPECT_EQ(CaseMode::Lower, request.mode);
        EXPECT_EQ("/d", request.folder);
        EXPECT_TRUE(request.recursive);
        EXPECT_TRUE(request.hidden);
        EXPECT_EQ(QStringList{"*.tmp"}, request.exclude);
    }
}

// A journal that cannot be begun: the front end decides whether to run without one.
TEST(RunSessionOnDisk, WithoutAJournalTheFrontEndDecides) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString d = temp.path();
    MakeTree(d, {"tree/a.txt", "state"});  // a file where the state folder would be
    for (const Answer answer : {Answer::No, Answer::CannotAsk, Answer::Yes}) {
        ScopedStateFolder unwritable(d + "/state");
        ScriptedFrontEnd frontEnd;
        frontEnd.withoutJournal = answer;
        const SessionResult result =
            RunSession(Request(d + "/tree"), frontEnd, {}, SystemServices());
        EXPECT_EQ(answer == Answer::Yes  ? SessionEnd::Done
                  : answer == Answer::No ? SessionEnd::AnsweredNo
                                         : SessionEnd::NoJournal,
                  result.end);
        EXPECT_TRUE(frontEnd.calls.contains("without journal"));
        EXPECT_EQ(answer == Answer::Yes ? QStringList{"A.TXT"} : QStringList{"a.txt"},
                  Tree(d + "/tree"));
    }
    ScopedStateFolder empty;
    ScriptedFrontEnd frontEnd;
    EXPECT_EQ(SessionEnd::NoRunToUndo,
              UndoSession(UndoTarget::LastRun, frontEnd, SystemServices()).end);
}

// Everything in memory: the names, the journals and a clock that moves a second with
// each entry, so that the journal is forced to the disk in the background as it goes.
class SessionFaults : public testing::Test {
  protected:
    void SetUp() override {
        environment_.variables["XDG_STATE_HOME"] = "/state";
        for (int i = 0; i < 8; ++i) fs_.Add(QStringLiteral("/d/file%1.txt").arg(i));
    }
    ScriptedFrontEnd FrontEndWithClock() {
        ScriptedFrontEnd frontEnd;
        frontEnd.onProgress = [this] { environment_.now += 1000; };
        return frontEnd;
    }
    int RenamedOnDisk() { return static_cast<int>(fs_.Tree("/d").filter("FILE").size()); }
    // What a run killed under a temporary name leaves: its journal, not finished, and on
    // disk file0.txt renamed and file1.txt under the temporary name.
    void KillRunUnderATemporaryName() {
        ASSERT_TRUE(journals_.MakeFolder("/state/nomtide").ok());
        journals_.files.insert("/state/nomtide/0000000001.journal",
                               {"nomtide-journal\t2\nfolder\t/d\n" + IdentityRecord("/d") +
                                "P\t\nR\tf\tfile0.txt\tFILE0.TXT\nD\tnew\n"
                                "R\tf\tfile1.txt\tFILE1.TXT\nT\t.nomtide-9-1.tmp\n"});
        for (auto& [name, node] : fs_.Find("/d")->children) {
            if (name == "file0.txt") name = "FILE0.TXT";
            if (name == "file1.txt") name = ".nomtide-9-1.tmp";
        }
    }
    // What a run killed between the second name of a file and the removal of its first
    // leaves on a drive without a rename that refuses to replace: its journal, not
    // finished, and on disk file0.txt renamed and file1.txt also named FILE1.TXT.
    void KillRunBetweenTheTwoNames() {
        ASSERT_TRUE(journals_.MakeFolder("/state/nomtide").ok());
        journals_.files.insert(
            "/state/nomtide/0000000001.journal",
            {"nomtide-journal\t2\nfolder\t/d\n" + IdentityRecord("/d") +
             "P\t\nR\tf\tfile0.txt\tFILE0.TXT\n"
             "D\tnew\nR\tf\tfile1.txt\tFILE1.TXT\nL\tfile1.txt\tFILE1.TXT\t2\n"});
        for (auto& [name, node] : fs_.Find("/d")->children) {
            if (name == "file0.txt") name = "FILE0.TXT";
        }
        Folder d;
        ASSERT_TRUE(fs_.OpenFolder("/d", &d).ok());
        ASSERT_TRUE(fs_.Link(d, "file1.txt", "FILE1.TXT").ok());
    }
    // The record of the identity of the folder at Path, as runs write it.
    QByteArray IdentityRecord(const char* path) {
        Folder folder;
        FolderIdentity identity;
        EXPECT_TRUE(fs_.OpenFolder(path, &folder).ok());
        EXPECT_TRUE(fs_.IdentityOf(folder, &identity).ok());
        return "id\t" + QByteArray::number(identity.device) + '\t' +
               QByteArray::number(identity.inode) + '\n';
    }
    // The names of SetUp, each under its own.
    static QStringList Untouched() {
        QStringList tree;
        for (int i = 0; i < 8; ++i) tree.append(QStringLiteral("file%1.txt=/d/file%1.txt").arg(i));
        return tree;
    }

    MemoryFileSystem fs_;
    FaultyJournalStore journals_;
    MemoryEnvironment environment_;
    MemorySettingsStore settings_;
    SessionServices services_{fs_,          journals_,       settings_,
                              environment_, SystemThreads(), ResolvedAsText};
};

// A journal that fails during the run stops it before the next rename; what was renamed
// is recorded, and its undo gives every name back.
TEST_F(SessionFaults, AJournalThatFailsStopsTheRun) {
    struct Case {
        const char* name;
        int fullAtAppend;
        bool failSyncs;
    };
    for (const Case& c : {Case{"full disk", 4, false}, Case{"failing sync", 0, true}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        journals_.fullAtAppend = c.fullAtAppend;
        journals_.failSyncs = c.failSyncs;
        ScriptedFrontEnd frontEnd = FrontEndWithClock();
        const SessionResult result = RunSession(Request("/d"), frontEnd, {}, services_);
        EXPECT_EQ(SessionEnd::JournalFailed, result.end);
        EXPECT_FALSE(result.journalError.isEmpty());
        EXPECT_TRUE(result.report.stopped);
        const int renamed = RenamedOnDisk();
        EXPECT_EQ(renamed, result.report.renamed);
        EXPECT_GT(renamed, 0);
        EXPECT_LT(renamed, 8);
        // The history counts as the summary did, the rename whose end the journal could not
        // record too; the run's end could not be recorded either.
        const std::vector<KeptRun> runs = KeptRuns(services_);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].renamed, result.report.renamed);
        EXPECT_EQ(runs[0].state, KeptRunState::Interrupted);

        journals_.fullAtAppend = 0;
        journals_.failSyncs = false;
        ScriptedFrontEnd undo;
        const SessionResult undone = UndoSession(UndoTarget::LastRun, undo, services_);
        EXPECT_EQ(SessionEnd::Done, undone.end);
        EXPECT_TRUE(undone.report.failures.empty());
        EXPECT_EQ(0, RenamedOnDisk());
        fs_ = MemoryFileSystem();
        journals_.files.clear();
        journals_.appends = 0;
    }
}

// A journal that cannot be begun is asked about, and leaves no file behind.
// The kept runs, newest first: one still going, one undone, one that finished (all but
// the entry the interrupted run holds), and one interrupted whose journal, of an earlier
// version, says neither when nor how; a file that is no journal is passed over.
TEST_F(SessionFaults, KeptRunsAreListedNewestFirstWithHowEachStands) {
    KillRunUnderATemporaryName();
    ScriptedFrontEnd frontEnd;
    environment_.now = 1'800'000'000'000;
    ASSERT_EQ(RunSession(Request("/d"), frontEnd, {}, services_).end, SessionEnd::Done);
    environment_.now += 60'000;
    RunRequest lower = Request("/d");
    lower.mode = CaseMode::Lower;
    lower.recursive = false;
    ASSERT_EQ(RunSession(lower, frontEnd, {}, services_).end, SessionEnd::Done);
    ASSERT_EQ(UndoSession(UndoTarget::LastRun, frontEnd, services_).end, SessionEnd::Done);
    environment_.now += 60'000;
    QString error;
    const std::unique_ptr<RunJournal> going =
        RunJournal::Begin("/d", &error, journals_, environment_, {}, CaseMode::Correct);
    ASSERT_TRUE(going) << error.toStdString();
    journals_.files.insert("/state/nomtide/0000000009.journal", {"not a journal\n"});

    const std::vector<KeptRun> runs = KeptRuns(services_);
    ASSERT_EQ(runs.size(), 4u);
    const struct {
        qint64 startedMs;
        CaseMode mode;
        int renamed;
        KeptRunState state;
    } expected[] = {
        {1'800'000'120'000, CaseMode::Correct, 0, KeptRunState::Going},
        {1'800'000'060'000, CaseMode::Lower, 7, KeptRunState::Undone},
        {1'800'000'000'000, CaseMode::Upper, 6, KeptRunState::Finished},
        {0, CaseMode::None, 1, KeptRunState::Interrupted},
    };
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].startedMs, expected[i].startedMs) << i;
        EXPECT_EQ(runs[i].mode, expected[i].mode) << i;
        EXPECT_EQ(runs[i].renamed, expected[i].renamed) << i;
        EXPECT_EQ(runs[i].state, expected[i].state) << i;
        EXPECT_EQ(runs[i].folder, "/d") << i;
    }
}

TEST_F(SessionFaults, AJournalThatCannotBeBegunIsAskedAbout) {
    journals_.fullAtAppend = 1;
    ScriptedFrontEnd frontEnd;
    const SessionResult result = RunSession(Request("/d"), frontEnd, {}, services_);
    EXPECT_EQ(SessionEnd::AnsweredNo, result.end);
    EXPECT_TRUE(frontEnd.calls.contains("without journal"));
    EXPECT_EQ(0, RenamedOnDisk());
    EXPECT_TRUE(journals_.files.isEmpty());
}

// The undo takes the newest journal that can be read.
TEST_F(SessionFaults, TheUndoTakesTheNewestReadableJournal) {
    ScriptedFrontEnd first;
    ASSERT_EQ(SessionEnd::Done, RunSession(Request("/d"), first, {}, services_).end);
    fs_.Add("/d/later.txt");
    ScriptedFrontEnd second;
    ASSERT_EQ(SessionEnd::Done, RunSession(Request("/d"), second, {}, services_).end);
    ASSERT_EQ(2, journals_.files.size());
    QStringList paths = journals_.files.keys();
    paths.sort();
    journals_.unreadable.insert(paths.last());

    ScriptedFrontEnd undo;
    const SessionResult result = UndoSession(UndoTarget::LastRun, undo, services_);
    EXPECT_EQ(SessionEnd::Done, result.end);
    EXPECT_EQ((QStringList{"undo 8", "start undoing", "end undoing"}), undo.calls);
    EXPECT_EQ(8, result.report.renamed);
    EXPECT_EQ((QStringList{"LATER.TXT=/d/later.txt"}), fs_.Tree("/d").filter("LATER"));
}

// Each undo takes the newest run not undone, alone when no older run was left
// unfinished; once every run is undone, that is what the undo says.
TEST_F(SessionFaults, EachUndoTakesTheNewestRunNotUndone) {
    ScriptedFrontEnd first;
    ASSERT_EQ(SessionEnd::Done, RunSession(Request("/d"), first, {}, services_).end);
    fs_.Add("/d/later.txt");
    ScriptedFrontEnd second;
    ASSERT_EQ(SessionEnd::Done, RunSession(Request("/d"), second, {}, services_).end);

    ScriptedFrontEnd undo;
    EXPECT_EQ(SessionEnd::Done, UndoSession(UndoTarget::LastRun, undo, services_).end);
    EXPECT_EQ((QStringList{"undo 1", "start undoing", "end undoing"}), undo.calls);
    EXPECT_EQ(8, RenamedOnDisk());
    EXPECT_EQ(SessionEnd::Done, UndoSession(UndoTarget::LastRun, undo, services_).end);
    EXPECT_EQ((QStringList{"undo 1", "start undoing", "end undoing", "undo 8", "start undoing",
                           "end undoing"}),
              undo.calls);
    EXPECT_EQ(0, RenamedOnDisk());
    const SessionResult done = UndoSession(UndoTarget::LastRun, undo, services_);
    EXPECT_EQ(SessionEnd::AlreadyUndone, done.end);
    EXPECT_EQ("/d", done.folder);
}

// A run killed with an entry under a temporary name, then another run, which leaves that
// entry alone: one undo takes both, the later run first, with one question counting
// every name.
TEST_F(SessionFaults, AnInterruptedRunIsUndoneAfterTheRunAfterIt) {
    KillRunUnderATemporaryName();
    RunRequest later = Request("/d");
    later.hidden = true;
    ScriptedFrontEnd run;
    ASSERT_EQ(SessionEnd::Done, RunSession(later, run, {}, services_).end);
    ASSERT_TRUE(fs_.Tree("/d").contains(".nomtide-9-1.tmp=/d/file1.txt"));

    ScriptedFrontEnd undo;
    undo.undo = Answer::No;
    EXPECT_EQ(SessionEnd::AnsweredNo, UndoSession(UndoTarget::LastRun, undo, services_).end);
    undo.undo = Answer::Yes;
    const SessionResult result = UndoSession(UndoTarget::LastRun, undo, services_);
    EXPECT_EQ(SessionEnd::Done, result.end);
    // Six files of the later run, two of the killed one.
    EXPECT_EQ((QStringList{"undo 8 in 2 runs", "undo 8 in 2 runs", "start undoing", "end undoing"}),
              undo.calls);
    EXPECT_EQ(8, result.report.renamed);
    EXPECT_TRUE(result.report.failures.empty());
    EXPECT_EQ(Untouched(), fs_.Tree("/d"));
    EXPECT_TRUE(HeldTemporaryPaths(journals_, environment_).isEmpty());
    EXPECT_EQ(SessionEnd::AlreadyUndone, UndoSession(UndoTarget::LastRun, undo, services_).end);
}

// A run killed between the two names of a file: the dry run and a run answered no
// change nothing and say that one rename left half done is finished first; the run
// answered yes finishes it before its own renames, and one undo then takes both runs.
TEST_F(SessionFaults, AMoveLeftHalfDoneIsFinishedOnlyByARunAnsweredYes) {
    KillRunBetweenTheTwoNames();
    const QStringList killed = fs_.Tree("/d");
    ASSERT_TRUE(killed.contains("FILE1.TXT=/d/file1.txt"));
    ASSERT_TRUE(killed.contains("file1.txt=/d/file1.txt"));

    ScriptedFrontEnd frontEnd;
    const SessionResult dryRun = PlanSession(Request("/d"), frontEnd, services_);
    ASSERT_EQ(SessionEnd::Done, dryRun.end);
    EXPECT_EQ(1, dryRun.plan.secondNames);
    // file2.txt to file7.txt; FILE0.TXT and FILE1.TXT as they are, file1.txt left out.
    EXPECT_EQ(6, dryRun.plan.report.renamed);
    EXPECT_EQ(2, dryRun.plan.report.unchanged);
    EXPECT_TRUE(dryRun.plan.report.failures.empty());
    EXPECT_EQ(killed, fs_.Tree("/d"));
    // Foretold on the folder as the run will find it, the second name gone: FILE1.TXT may
    // take file1.txt.
    RunRequest lower = Request("/d");
    lower.mode = CaseMode::Lower;
    const SessionResult lowerDryRun = PlanSession(lower, frontEnd, services_);
    EXPECT_EQ(2, lowerDryRun.plan.report.renamed);
    EXPECT_TRUE(lowerDryRun.plan.report.failures.empty());
    EXPECT_EQ(killed, fs_.Tree("/d"));

    frontEnd.run = Answer::No;
    EXPECT_EQ(SessionEnd::AnsweredNo, RunSession(Request("/d"), frontEnd, {}, services_).end);
    EXPECT_EQ(killed, fs_.Tree("/d"));

    ScriptedFrontEnd yes;
    const SessionResult run = RunSession(Request("/d"), yes, {}, services_);
    ASSERT_EQ(SessionEnd::Done, run.end);
    EXPECT_EQ(6, run.report.renamed);
    EXPECT_TRUE(run.report.failures.empty());
    QStringList upper;
    for (int i = 0; i < 8; ++i) upper.append(QStringLiteral("FILE%1.TXT=/d/file%1.txt").arg(i));
    EXPECT_EQ(upper, fs_.Tree("/d"));

    ScriptedFrontEnd undo;
    const SessionResult undone = UndoSession(UndoTarget::LastRun, undo, services_);
    EXPECT_EQ(SessionEnd::Done, undone.end);
    EXPECT_EQ("undo 8 in 2 runs", undo.calls.value(0));
    EXPECT_TRUE(undone.report.failures.empty());
    EXPECT_EQ(Untouched(), fs_.Tree("/d"));
}

// A run killed between a placeholder and the rename over it: the run answered yes takes
// the placeholder away first, but only while it is still the run's own (empty, and the
// entry to be renamed over it still beside it); the dry run changes nothing.
TEST_F(SessionFaults, APlaceholderIsTakenAwayOnlyWhileItIsStillTheRunsOwn) {
    struct Case {
        const char* name;
        QStringList tree;  // besides file0.txt to file7.txt
        QByteArray rename;
        QByteArray step;
        int taken;
    };
    const Case cases[] = {
        {"empty file", {}, "R\tf\tfile1.txt\tFILE1.TXT\n", "M\tf\tfile1.txt\tFILE1.TXT\n", 1},
        {"empty folder", {"/d/sub/"}, "R\td\tsub\tSUB\n", "M\td\tsub\tSUB\n", 1},
        {"folder filled since",
         {"/d/sub/", "/d/SUB/mine.txt"},
         "R\td\tsub\tSUB\n",
         "M\td\tsub\tSUB\n",
         0},
        {"file written since",
         {},
         "R\tf\tfile1.txt\tFILE1.TXT\n",
         "M\tf\tfile1.txt\tFILE1.TXT\n",
         0},
        {"renamed over it", {"/d/SUB/"}, "R\td\tsub\tSUB\n", "M\td\tsub\tSUB\n", 0},
        {"ended", {"/d/sub/"}, "R\td\tsub\tSUB\n", "M\td\tsub\tSUB\nD\told\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs_ = MemoryFileSystem();
        SetUp();
        for (const QString& entry : c.tree) fs_.Add(entry);
        Folder d;
        ASSERT_TRUE(fs_.OpenFolder("/d", &d).ok());
        if (c.rename.startsWith("R\tf")) {
            // The placeholder: empty as made, or written to since.
            ASSERT_TRUE(fs_.MakeFile(d, "FILE1.TXT").ok());
            if (c.taken == 0) fs_.Find("/d/FILE1.TXT")->content = "written";
        } else if (!c.tree.contains("/d/SUB/") && !c.tree.contains("/d/SUB/mine.txt")) {
            ASSERT_TRUE(fs_.MakeFolder(d, "SUB").ok());
        }
        journals_.files.clear();
        ASSERT_TRUE(journals_.MakeFolder("/state/nomtide").ok());
        journals_.files.insert("/state/nomtide/0000000001.journal",
                               {"nomtide-journal\t2\nfolder\t/d\n" + IdentityRecord("/d") +
                                "P\t\n" + c.rename + c.step});
        const QStringList killed = fs_.Tree("/d");

        ScriptedFrontEnd frontEnd;
        const SessionResult dryRun = PlanSession(Request("/d"), frontEnd, services_);
        ASSERT_EQ(SessionEnd::Done, dryRun.end);
        EXPECT_EQ(c.taken, dryRun.plan.secondNames);
        EXPECT_EQ(killed, fs_.Tree("/d"));

        ScriptedFrontEnd yes;
        ASSERT_EQ(SessionEnd::Done, RunSession(Request("/d"), yes, {}, services_).end);
        const QStringList after = fs_.Tree("/d");
        EXPECT_EQ(c.taken, killed.size() - after.size()) << after.join(' ').toStdString();
        if (c.taken == 1) {
            EXPECT_FALSE(after.contains("file1.txt=/d/file1.txt"));
            EXPECT_FALSE(after.join(' ').contains("sub"));
        }
    }
}

// The undo of an interrupted run is offered where the user is about to work on names,
// and nowhere once it is undone.
TEST_F(SessionFaults, TheUndoOfAnInterruptedRunIsOfferedWhereNamesAreWorkedOn) {
    const struct {
        FrontEndRoute route;
        bool offered;
    } routes[] = {{FrontEndRoute::WindowStart, true}, {FrontEndRoute::Run, true},
                  {FrontEndRoute::DryRun, true},      {FrontEndRoute::Undo, false},
                  {FrontEndRoute::History, false},    {FrontEndRoute::Help, false}};
    for (const auto& r : routes)
        EXPECT_EQ(QString(), InterruptedRunToOffer(r.route, services_)) << int(r.route);
    KillRunUnderATemporaryName();
    for (const auto& r : routes) {
        EXPECT_EQ(r.offered ? QStringLiteral("/d") : QString(),
                  InterruptedRunToOffer(r.route, services_))
            << int(r.route);
    }
    ScriptedFrontEnd undo;
    ASSERT_EQ(SessionEnd::Done, UndoSession(UndoTarget::InterruptedRun, undo, services_).end);
    for (const auto& r : routes)
        EXPECT_EQ(QString(), InterruptedRunToOffer(r.route, services_)) << int(r.route);
}

// A stop during the later run's undo ends the undo there: the interrupted run is not
// touched before the runs after it are undone.
TEST_F(SessionFaults, AStoppedUndoLeavesTheOlderRunsForTheNext) {
    KillRunUnderATemporaryName();
    ScriptedFrontEnd run;
    ASSERT_EQ(SessionEnd::Done, RunSession(Request("/d"), run, {}, services_).end);

    ScriptedFrontEnd stopped;
    stopped.stopIn = WorkStep::Undoing;
    stopped.stopAfter = 2;
    const SessionResult result = UndoSession(UndoTarget::LastRun, stopped, services_);
    EXPECT_TRUE(result.report.stopped);
    EXPECT_EQ(2, result.report.renamed);
    EXPECT_TRUE(fs_.Tree("/d").contains(".nomtide-9-1.tmp=/d/file1.txt"));
    EXPECT_TRUE(fs_.Tree("/d").contains("FILE0.TXT=/d/file0.txt"));

    ScriptedFrontEnd rest;
    EXPECT_EQ(SessionEnd::Done, UndoSession(UndoTarget::LastRun, rest, services_).end);
    // The stopped undo left the newer run partly undone: its two given back are not counted.
    EXPECT_EQ("undo 6 in 2 runs", rest.calls.value(0));
    EXPECT_EQ(Untouched(), fs_.Tree("/d"));
}

// The journal of an interrupted run outlives the keep-ten rule while it holds an entry
// under a temporary name: eleven runs later that entry is still held, and the undo still
// finds its name.
TEST_F(SessionFaults, AnInterruptedRunIsKeptPastTheNewestTen) {
    KillRunUnderATemporaryName();
    for (int i = 0; i <= kJournalsKept; ++i) {
        fs_.Add(QStringLiteral("/d/later%1.txt").arg(i));
        ScriptedFrontEnd run;
        ASSERT_EQ(SessionEnd::Done, RunSession(Request("/d"), run, {}, services_).end) << i;
    }
    const QStringList paths = JournalPaths(journals_, environment_);
    ASSERT_EQ(kJournalsKept + 1, paths.size());
    EXPECT_EQ("/state/nomtide/0000000001.journal", paths.first());
    EXPECT_EQ(QStringList{"/d/.nomtide-9-1.tmp"}, HeldTemporaryPaths(journals_, environment_));

    // The ten kept runs, the oldest of them together with the interrupted one; the first
    // of the eleven, whose journal was removed, stays as it is.
    SessionResult result;
    int undos = 0;
    ScriptedFrontEnd undo;
    while ((result = UndoSession(UndoTarget::LastRun, undo, services_)).end == SessionEnd::Done &&
           undos < 20)
        ++undos;
    EXPECT_EQ(SessionEnd::AlreadyUndone, result.end);
    EXPECT_EQ(kJournalsKept, undos);
    EXPECT_EQ("undo 3 in 2 runs", undo.calls.filter("undo ").value(kJournalsKept - 1));
    // The first of the eleven runs uppercased file2.txt to file7.txt and later0.txt.
    QStringList expected = Untouched().mid(0, 2);
    for (int i = 2; i < 8; ++i) expected.append(QStringLiteral("FILE%1.TXT=/d/file%1.txt").arg(i));
    expected.append("LATER0.TXT=/d/later0.txt");
    for (int i = 1; i <= kJournalsKept; ++i)
        expected.append(QStringLiteral("later%1.txt=/d/later%1.txt").arg(i));
    expected.sort();
    EXPECT_EQ(expected, fs_.Tree("/d"));

    // Once undone, it goes with the next run.
    fs_.Add("/d/last.txt");
    ScriptedFrontEnd run;
    ASSERT_EQ(SessionEnd::Done, RunSession(Request("/d"), run, {}, services_).end);
    EXPECT_EQ(kJournalsKept, JournalPaths(journals_, environment_).size());
}

// A journal is outside input: one whose records could lead outside its folder, or come
// where no rename is open, is refused by the undo, and nothing is renamed; a journal
// as runs write it is undone.
TEST_F(SessionFaults, TheUndoRefusesAJournalThatCouldLeadOutsideItsFolder) {
    struct Case {
        const char* name;
        QByteArray records;
        SessionEnd end;
    };
    const Case cases[] = {
        {"as written", "folder\t/d\nP\t\nR\tf\tfile0.txt\tFILE0.TXT\nD\tnew\n", SessionEnd::Done},
        {"parent above", "folder\t/d\nP\t../v/\nR\tf\ta\tA\nD\tnew\n",
         SessionEnd::UntrustedJournal},
        {"absolute parent", "folder\t/d\nP\t/v/\nR\tf\ta\tA\nD\tnew\n",
         SessionEnd::UntrustedJournal},
        {"empty component", "folder\t/d\nP\tx//\nR\tf\ta\tA\nD\tnew\n",
         SessionEnd::UntrustedJournal},
        {"old name above", "folder\t/d\nP\t\nR\tf\t../v/a\tFILE0.TXT\nD\tnew\n",
         SessionEnd::UntrustedJournal},
        {"new name absolute", "folder\t/d\nP\t\nR\tf\tfile0.txt\t/v/a\nD\tnew\n",
         SessionEnd::UntrustedJournal},
        {"name with NUL", "folder\t/d\nP\t\nR\tf\tfile0.txt\tA%00\nD\tnew\n",
         SessionEnd::UntrustedJournal},
        {"temporary above", "folder\t/d\nP\t\nR\tf\ta\tA\nT\t..\nD\ttemp\n",
         SessionEnd::UntrustedJournal},
        {"root folder", "folder\t/\nP\t\nR\td\tusr\tUSR\nD\tnew\n", SessionEnd::UntrustedJournal},
        {"relative folder", "folder\td\nP\t\nR\tf\ta\tA\nD\tnew\n", SessionEnd::UntrustedJournal},
        {"folder with ..", "folder\t/d/../v\nP\t\nR\tf\ta\tA\nD\tnew\n",
         SessionEnd::UntrustedJournal},
        {"end before a rename", "folder\t/d\nD\tnew\nP\t\nR\tf\ta\tA\nD\tnew\n",
         SessionEnd::UntrustedJournal},
        {"second folder", "folder\t/d\nP\t\nR\tf\ta\tA\nfolder\t/v\n",
         SessionEnd::UntrustedJournal},
        {"identity after a rename", "folder\t/d\nP\t\nR\tf\ta\tA\nid\t1\t2\n",
         SessionEnd::UntrustedJournal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs_ = MemoryFileSystem();
        fs_.Add({"/d/FILE0.TXT", "/v/A", "/v/a/"});
        journals_.files.clear();
        ASSERT_TRUE(journals_.MakeFolder("/state/nomtide").ok());
        journals_.files.insert("/state/nomtide/0000000001.journal",
                               {"nomtide-journal\t2\n" + c.records + "finished\n"});
        const QStringList before = fs_.Tree("/");
        ScriptedFrontEnd undo;
        const SessionResult result = UndoSession(UndoTarget::LastRun, undo, services_);
        EXPECT_EQ(c.end, result.end);
        if (c.end == SessionEnd::Done) {
            EXPECT_EQ(1, result.report.renamed);
        } else {
            EXPECT_TRUE(undo.calls.isEmpty());
            EXPECT_EQ(before, fs_.Tree("/"));
        }
    }
}

// A journal that does not say which folder its run worked in (those of earlier versions,
// or one whose identity record was taken out) is undone only where its folder is reached
// without following a link: one replaced by a link to another folder is refused, and
// nothing is renamed there.
TEST_F(SessionFaults, AJournalWithoutTheFoldersIdentityIsNotUndoneThroughALink) {
    // Version 3, its identity record taken out and every checksum right.
    QByteArray version3 = "nomtide-journal\t3\n";
    for (const QByteArray record : {"folder\t/d", "P\t", "R\tf\tx\tX", "D\tnew", "finished"}) {
        const quint32 crc = Crc32c(record);
        version3 += record + '\t' + QByteArray::number(crc, 16).rightJustified(8, '0') + '\n';
    }
    const QByteArray version2 =
        "nomtide-journal\t2\nfolder\t/d\nP\t\nR\tf\tx\tX\nD\tnew\nfinished\n";
    for (const QByteArray& journal : {version2, version3}) {
        SCOPED_TRACE(journal.left(18).toStdString());
        for (const bool link : {true, false}) {
            fs_ = MemoryFileSystem();
            fs_.Add({"/victim/X", "/keep/"});
            if (link)
                fs_.AddLinkToFolder("/d", "/victim");
            else
                fs_.Add({"/d/X"});
            journals_.files.clear();
            ASSERT_TRUE(journals_.MakeFolder("/state/nomtide").ok());
            journals_.files.insert("/state/nomtide/0000000001.journal", {journal});
            const QStringList before = fs_.Tree("/");
            ScriptedFrontEnd undo;
            const SessionResult result = UndoSession(UndoTarget::LastRun, undo, services_);
            if (link) {
                EXPECT_EQ(SessionEnd::FolderViaLink, result.end);
                EXPECT_TRUE(undo.calls.isEmpty());
                EXPECT_EQ(before, fs_.Tree("/"));
                // Taken directly, the undo renames nothing there either.
                const std::optional<Journal> read =
                    ReadJournal("/state/nomtide/0000000001.journal", journals_);
                ASSERT_TRUE(read);
                const RunReport report = UndoJournal(*read, fs_, journals_, environment_);
                EXPECT_EQ(0, report.renamed);
                EXPECT_EQ(1u, report.failures.size());
                EXPECT_EQ(before, fs_.Tree("/"));
            } else {
                EXPECT_EQ(SessionEnd::Done, result.end);
                EXPECT_EQ(1, result.report.renamed);
                EXPECT_TRUE(fs_.Tree("/d").contains("x=/d/X"));
            }
        }
    }
}

// Nothing is unlinked on a journal's word alone: a second name goes only where the journal
// recorded the link that made it and both names are still of one file with as many names
// as recorded. A crafted journal with an unfinished rename between two names of one file
// unlinks neither, nor does the run after it.
TEST_F(SessionFaults, AJournalCannotMakeTheUndoUnlinkAName) {
    struct Case {
        const char* name;
        QByteArray step;
    };
    const Case cases[] = {
        {"no link recorded", ""},
        {"another count of names", "L\tREADME\treadme\t3\n"},
        {"a link between other names", "L\tNOTES\treadme\t2\n"},
        {"the names the other way", "L\treadme\tREADME\t3\n"},
        {"a placeholder that is a file with content", "M\tf\tREADME\treadme\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs_ = MemoryFileSystem();
        fs_.Add({"/d/README"});
        Folder d;
        ASSERT_TRUE(fs_.OpenFolder("/d", &d).ok());
        ASSERT_TRUE(fs_.Link(d, "README", "readme").ok());
        journals_.files.clear();
        ASSERT_TRUE(journals_.MakeFolder("/state/nomtide").ok());
        journals_.files.insert("/state/nomtide/0000000001.journal",
                               {"nomtide-journal\t2\nfolder\t/d\n" + IdentityRecord("/d") +
                                "P\t\nR\tf\tREADME\treadme\n" + c.step});
        const QStringList before = fs_.Tree("/");
        EXPECT_TRUE(SecondNamesToFinish(fs_, journals_, environment_).isEmpty());
        // The run finds README taken for readme, and renames nothing.
        ScriptedFrontEnd run;
        static_cast<void>(RunSession(Request("/d"), run, {}, services_));
        EXPECT_EQ(before, fs_.Tree("/"));
        ScriptedFrontEnd undo;
        EXPECT_EQ(SessionEnd::Done, UndoSession(UndoTarget::LastRun, undo, services_).end);
        EXPECT_EQ(before, fs_.Tree("/"));
    }
}

// The undo gives names back only in the folder the run worked in: one moved away and
// replaced by another with the same names is left alone.
TEST_F(SessionFaults, TheUndoLeavesAFolderPutInPlaceOfTheRunsAlone) {
    ScriptedFrontEnd run;
    ASSERT_EQ(SessionEnd::Done, RunSession(Request("/d"), run, {}, services_).end);
    const QStringList done = fs_.Tree("/d");
    // Moved away, and another made in its place with the names the run gave.
    auto& top = fs_.Find("/")->children;
    for (auto& [name, node] : top)
        if (name == "d") name = "d.old";
    for (int i = 0; i < 8; ++i) fs_.Add(QStringLiteral("/d/FILE%1.TXT").arg(i));

    ScriptedFrontEnd undo;
    EXPECT_EQ(SessionEnd::FolderReplaced, UndoSession(UndoTarget::LastRun, undo, services_).end);
    EXPECT_TRUE(undo.calls.isEmpty());
    EXPECT_EQ(8, RenamedOnDisk());
    EXPECT_EQ(done, fs_.Tree("/d.old"));

    // Put back, it is undone.
    top.erase(std::remove_if(top.begin(), top.end(),
                             [](const auto& child) { return child.first == "d"; }),
              top.end());
    for (auto& [name, node] : top)
        if (name == "d.old") name = "d";
    EXPECT_EQ(SessionEnd::Done, UndoSession(UndoTarget::LastRun, undo, services_).end);
    EXPECT_EQ(0, RenamedOnDisk());
}

// A folder that vanishes between the plan and the run: its entries fail, each with its
// reason, and the run goes on with the rest.
TEST_F(SessionFaults, AFolderThatVanishesAfterThePlanIsReported) {
    fs_.Add({"/d/Sub/a.txt", "/d/Sub/b.txt"});
    ScriptedFrontEnd frontEnd;
    frontEnd.run = Answer::Yes;
    bool removed = false;
    frontEnd.onProgress = [&] {
        if (removed) return;
        removed = true;
        fs_.Find("/d")->children.erase(
            std::remove_if(fs_.Find("/d")->children.begin(), fs_.Find("/d")->children.end(),
                           [](const auto& child) { return child.first == "Sub"; }));
    };
    RunRequest request = Request("/d");
    const SessionResult result = RunSession(request, frontEnd, {}, services_);
    EXPECT_EQ(SessionEnd::Done, result.end);
    EXPECT_EQ(8, result.report.renamed);
    EXPECT_EQ(3u, result.report.failures.size());  // two files and the folder
}

}  // namespace
