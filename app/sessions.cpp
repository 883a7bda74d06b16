// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/sessions.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "app/plan_selection.h"
#include "core/journal/journal.h"
#include "core/text/names.h"
#include "core/text/numeric.h"
#include "core/tree/root_folder.h"

namespace {

WorkStep StepOf(RunPhase phase) {
    return phase == RunPhase::Files ? WorkStep::Files : WorkStep::Folders;
}

// The engine's listener, passing everything on to the front end; the run also stops
// when its journal has failed, so that no rename goes unrecorded.
class SessionListener : public RunListener {
  public:
    explicit SessionListener(FrontEnd& frontEnd, const RunJournal* journal = nullptr)
        : frontEnd_(frontEnd), journal_(journal) {}

    void PhaseStarted(RunPhase phase) override { frontEnd_.StepStarted(StepOf(phase)); }
    void EntryStarted(int index, int last, int progress) override {
        frontEnd_.Progress(index, last, progress);
    }
    bool FollowsEntries() override { return frontEnd_.FollowsEntries(); }
    void EntryFinished(const QString& path, const QString& newPath,
                       const RenameResult& result) override {
        frontEnd_.EntryFinished(path, newPath, result);
    }
    void PhaseEnded(RunPhase phase) override { frontEnd_.StepEnded(StepOf(phase)); }
    bool StopRequested() override {
        return (journal_ != nullptr && !journal_->Failure().ok()) || frontEnd_.StopRequested();
    }
    void EntriesRead(qint64 entries) override { frontEnd_.EntriesRead(entries); }

  private:
    FrontEnd& frontEnd_;
    const RunJournal* journal_;
};

// The folder of Request as the user chose it, once: opened by its path, links followed
// by the system, and named as the system resolves it (never "." or ".." taken away as
// text); the run then works in Request.top, never on the path again. Done when it may be
// worked in; a folder that exists but cannot be opened is left to the plan, which says
// why. A path that Resolve leads to the root counts as the root.
SessionEnd OpenChosenFolder(RunRequest& request, FileSystem& fileSystem, PathResolver resolve) {
    if (request.folder.isEmpty() || request.folder.contains(QChar(u'\0')))
        return SessionEnd::NoSuchFolder;
    Folder opened;
    const FsStatus status = fileSystem.OpenFolder(EncodeName(request.folder), &opened).status;
    if (status == FsStatus::NotFound || status == FsStatus::NotFolder)
        return SessionEnd::NoSuchFolder;
    if (status == FsStatus::Ok) {
        QByteArray resolved;
        QString name;
        if (fileSystem.PathOf(opened, &resolved).ok() && DecodeName(resolved, &name)) {
            if (resolved == "/") return SessionEnd::RootFolder;
            request.folder = name;
        }
        request.top = opened;
    }
    if (IsRootFolder(request.folder, resolve)) return SessionEnd::RootFolder;
    return SessionEnd::Done;
}

// Reads the plan with the step Reading shown; ReadingStopped when a stop came meanwhile.
// Nothing on disk is changed: the second names that an interrupted run left are only
// found, left out of the plan and counted, for the run to remove once it is confirmed.
SessionEnd ReadPlan(RunRequest& request, FrontEnd& frontEnd, PlanEntries entries,
                    const SessionServices& services, RunPlan* plan) {
    if (const SessionEnd checked =
            OpenChosenFolder(request, services.fileSystem, services.realPath);
        checked != SessionEnd::Done)
        return checked;
    request.secondNames =
        SecondNamesToFinish(services.fileSystem, services.journals, services.environment);
    request.held = HeldTemporaryPaths(services.journals, services.environment);
    frontEnd.StepStarted(WorkStep::Reading);
    if (!frontEnd.StopRequested()) {
        SessionListener follower(frontEnd);
        *plan = PlanCaseChange(request, services.fileSystem, services.environment, services.threads,
                               entries, &follower);
        plan->secondNames = static_cast<int>(request.secondNames.size());
    }
    frontEnd.StepEnded(WorkStep::Reading);
    return frontEnd.StopRequested() || plan->report.stopped ? SessionEnd::ReadingStopped
                                                            : SessionEnd::Done;
}

// Which folder Folder is; nullopt when there is none or it cannot be told.
std::optional<FolderIdentity> IdentityOf(const Folder& folder, FileSystem& fileSystem) {
    FolderIdentity identity;
    if (!folder || !fileSystem.IdentityOf(folder, &identity).ok()) return std::nullopt;
    return identity;
}

// Which folder the folder at Path is now; nullopt when it cannot be opened or told.
std::optional<FolderIdentity> IdentityOfFolder(const QString& path, FileSystem& fileSystem) {
    Folder folder;
    if (!fileSystem.OpenFolder(EncodeName(path), &folder).ok()) return std::nullopt;
    return IdentityOf(folder, fileSystem);
}

SessionEnd EndOf(Answer answer) {
    return answer == Answer::CannotAsk ? SessionEnd::CannotAsk : SessionEnd::AnsweredNo;
}

// How many names the undo of Journal gives back.
int NamesToGiveBack(const Journal& journal) {
    return static_cast<int>(
        std::count_if(journal.renames.begin(), journal.renames.end(), ToGiveBack));
}

// Whether the undo may take Journal: Done when it may; otherwise why not (its records
// could lead outside its folder, the folder is another now, or its run is still going).
SessionEnd CheckJournal(const Journal& journal, const SessionServices& services) {
    if (journal.untrusted) return SessionEnd::UntrustedJournal;
    // The names are given back only in the folder the run worked in; where the journal
    // does not say which that was, only in a folder reached without following a link.
    if (journal.folderIdentity) {
        const std::optional<FolderIdentity> now =
            IdentityOfFolder(journal.folder, services.fileSystem);
        if (now && *now != *journal.folderIdentity) return SessionEnd::FolderReplaced;
    } else {
        Folder reached;
        if (services.fileSystem.OpenFolderNoFollow(EncodeName(journal.folder), &reached).status ==
            FsStatus::NotFolder)
            return SessionEnd::FolderViaLink;
    }
    if (JournalInUse(journal, services.journals)) return SessionEnd::StillGoing;
    return SessionEnd::Done;
}

// The undo's listener: the progress of the entries of several journals as one step.
class UndoListener : public RunListener {
  public:
    UndoListener(FrontEnd& frontEnd, int entries) : frontEnd_(frontEnd), last_(entries - 1) {}

    void PhaseStarted(RunPhase) override {}
    void EntryStarted(int index, int, int) override {
        const int done = before_ + index;
        frontEnd_.Progress(done, last_, static_cast<int>(ScaledRound(done, last_, 100)));
    }
    void PhaseEnded(RunPhase) override {}
    bool StopRequested() override { return frontEnd_.StopRequested(); }
    // The journal in hand, of Entries renames, is done with.
    void JournalDone(int entries) { before_ += entries; }

  private:
    FrontEnd& frontEnd_;
    int last_;
    int before_ = 0;  // the renames of the journals done with
};

}  // namespace

SessionResult PlanSession(RunRequest request, FrontEnd& frontEnd, const SessionServices& services) {
    SessionResult result;
    result.folder = request.folder;
    result.end = ReadPlan(request, frontEnd, PlanEntries::Kept, services, &result.plan);
    return result;
}

SessionResult RunSession(RunRequest request, FrontEnd& frontEnd, const RunOptions& options,
                         const SessionServices& services) {
    SessionResult result;
    result.folder = request.folder;
    RunPlan plan;
    result.end = ReadPlan(request, frontEnd, options.planEntries, services, &plan);
    if (result.end != SessionEnd::Done) return result;

    if (plan.report.renamed == 0) {
        result.end = SessionEnd::NothingToRename;
        result.plan = std::move(plan);
        return result;
    }
    std::vector<bool> leftOut;
    if (const Answer answer = frontEnd.ConfirmRun(plan, &leftOut); answer != Answer::Yes) {
        result.end = EndOf(answer);
        return result;
    }
    LeaveOutOfLists(plan, leftOut);
    // Answered: the run needs only the lists. Kept, the entries' memory would lie
    // between what the run allocates for each entry and slow every one of them.
    LargeVector<PlannedEntry>().swap(plan.entries);

    // The folder opened before the question, wherever it is now: the journal and the
    // sums name it.
    result.folder = WorkedInFolder(request, services.fileSystem);
    // The journal first: without it the run could not be undone, which the user decides.
    const std::unique_ptr<RunJournal> journal = RunJournal::Begin(
        result.folder, &result.journalError, services.journals, services.environment,
        IdentityOf(request.top, services.fileSystem), request.mode, request.part);
    if (!journal) {
        if (const Answer answer = frontEnd.ConfirmRunWithoutJournal(result.journalError);
            answer != Answer::Yes) {
            result.end = answer == Answer::No ? SessionEnd::AnsweredNo : SessionEnd::NoJournal;
            return result;
        }
        result.journalError.clear();
    }

    // Confirmed: the moves an interrupted run left half done are finished first.
    FinishSecondNames(services.fileSystem, services.journals, services.environment);
    SessionListener listener(frontEnd, journal.get());
    frontEnd.RunBegins(result.folder);
    result.report = RunCaseChange(request, listener, services.fileSystem, services.environment,
                                  services.threads, &plan.lists, journal.get());
    if (journal) {
        const FsResult finished = journal->Finish(result.report.stopped);
        const FsResult& failure = journal->Failure().ok() ? finished : journal->Failure();
        if (!failure.ok()) {
            result.end = SessionEnd::JournalFailed;
            result.journalError = failure.message;
        }
    }
    return result;
}

SessionResult UndoSession(UndoTarget target, FrontEnd& frontEnd, const SessionServices& services) {
    SessionResult result;
    std::optional<Journal> newest =
        target == UndoTarget::LastRun
            ? LastJournalNotUndone(services.journals, services.environment)
            : InterruptedLastJournal(services.journals, services.environment);
    if (!newest) {
        if (target == UndoTarget::InterruptedRun) {
            result.end = SessionEnd::NotInterrupted;
        } else if (const std::optional<Journal> last =
                       LastJournal(services.journals, services.environment)) {
            result.end = SessionEnd::AlreadyUndone;  // every run kept has been undone
            result.folder = last->folder;
        } else {
            result.end = SessionEnd::NoRunToUndo;
        }
        return result;
    }
    result.folder = newest->folder;
    result.journalDamaged = newest->damaged;
    if (const SessionEnd checked = CheckJournal(*newest, services); checked != SessionEnd::Done) {
        result.end = checked;
        return result;
    }
    // The older runs left unfinished, or holding an entry under a temporary name, are
    // undone after it, newest first, up to one that cannot be: that one is refused with its
    // reason once it is the newest left.
    // Each journal is held once: a large one's renames are most of the undo's memory.
    std::vector<Journal> journals;
    journals.push_back(std::move(*newest));
    newest.reset();
    for (Journal& older :
         JournalsHeldBefore(journals.front(), services.journals, services.environment)) {
        // One that does not say which folder it worked in waits for a question of its own,
        // which names its folder.
        if (!older.folderIdentity || CheckJournal(older, services) != SessionEnd::Done) break;
        journals.push_back(std::move(older));
    }
    int count = 0;
    int entries = 0;
    for (const Journal& journal : journals) {
        count += NamesToGiveBack(journal);
        entries += static_cast<int>(journal.renames.size());
    }
    const Answer answer =
        frontEnd.ConfirmUndo(journals.front(), count, static_cast<int>(journals.size()),
                             target == UndoTarget::InterruptedRun);
    if (answer != Answer::Yes) {
        result.end = EndOf(answer);
        return result;
    }
    frontEnd.StepStarted(WorkStep::Undoing);
    UndoListener listener(frontEnd, entries);
    for (auto it = journals.begin(); it != journals.end(); ++it) {
        const Journal& journal = *it;
        const RunReport report = UndoJournal(journal, services.fileSystem, services.journals,
                                             services.environment, &listener);
        listener.JournalDone(static_cast<int>(journal.renames.size()));
        result.journalDamaged = result.journalDamaged || journal.damaged;
        result.report.renamed += report.renamed;
        result.report.unchanged += report.unchanged;
        result.report.failures.insert(result.report.failures.end(), report.failures.begin(),
                                      report.failures.end());
        result.report.stopped = report.stopped;
        result.report.left += report.left;
        result.report.notGivenBack += report.notGivenBack;
        // An older run is undone only once this one is marked undone: stopped, partly
        // undone or not marked, it is taken up again by the next undo, before the older ones.
        const bool marked = !report.stopped && report.notGivenBack == 0 &&
                            std::none_of(report.failures.begin(), report.failures.end(),
                                         [&journal](const RunFailure& failure) {
                                             return failure.path == journal.path;
                                         });
        if (!marked) {
            // Stopped, the older runs' names were still to give back too.
            if (report.stopped) {
                for (auto older = it + 1; older != journals.end(); ++older)
                    result.report.left += NamesToGiveBack(*older);
            }
            break;
        }
    }
    frontEnd.StepEnded(WorkStep::Undoing);
    return result;
}
