#include "app/sessions.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "core/journal.h"
#include "core/names.h"
#include "core/root_folder.h"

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

  private:
    FrontEnd& frontEnd_;
    const RunJournal* journal_;
};

// The folder of Request as the user chose it, once: opened by its path, links followed
// by the system, and named as the system resolves it (never "." or ".." taken away as
// text); the run then works in Request.top, never on the path again. Done when it may be
// worked in; a folder that exists but cannot be opened is left to the plan, which says
// why.
SessionEnd OpenChosenFolder(RunRequest& request, FileSystem& fileSystem) {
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
    if (IsRootFolder(request.folder)) return SessionEnd::RootFolder;
    return SessionEnd::Done;
}

// Reads the plan with the step Reading shown; ReadingStopped when a stop came meanwhile.
SessionEnd ReadPlan(RunRequest& request, FrontEnd& frontEnd, PlanEntries entries,
                    const SessionServices& services, RunPlan* plan) {
    if (const SessionEnd checked = OpenChosenFolder(request, services.fileSystem);
        checked != SessionEnd::Done)
        return checked;
    request.held = HeldTemporaryPaths(services.journals, services.environment);
    frontEnd.StepStarted(WorkStep::Reading);
    if (!frontEnd.StopRequested()) {
        SessionListener follower(frontEnd);
        *plan = PlanCaseChange(request, services.fileSystem, entries, &follower);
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
    return static_cast<int>(std::count_if(
        journal.renames.begin(), journal.renames.end(), [](const JournalRename& rename) {
            return rename.state != JournalState::Old && rename.state != JournalState::Gone;
        }));
}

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
    if (const Answer answer = frontEnd.ConfirmRun(plan); answer != Answer::Yes) {
        result.end = EndOf(answer);
        return result;
    }
    // Answered: the run needs only the lists. Kept, the entries' memory would lie
    // between what the run allocates for each entry and slow every one of them.
    std::vector<PlannedEntry>().swap(plan.entries);

    // The journal first: without it the run could not be undone, which the user decides.
    const std::unique_ptr<RunJournal> journal =
        RunJournal::Begin(request.folder, &result.journalError, services.journals,
                          services.environment, IdentityOf(request.top, services.fileSystem));
    if (!journal) {
        if (const Answer answer = frontEnd.ConfirmRunWithoutJournal(result.journalError);
            answer != Answer::Yes) {
            result.end = answer == Answer::No ? SessionEnd::AnsweredNo : SessionEnd::NoJournal;
            return result;
        }
        result.journalError.clear();
    }

    SessionListener listener(frontEnd, journal.get());
    result.report =
        RunCaseChange(request, listener, services.fileSystem, &plan.lists, journal.get());
    if (journal) {
        const FsResult finished = journal->Finish();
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
    const std::optional<Journal> journal =
        target == UndoTarget::LastRun
            ? LastJournal(services.journals, services.environment)
            : InterruptedLastJournal(services.journals, services.environment);
    if (!journal) {
        result.end =
            target == UndoTarget::LastRun ? SessionEnd::NoRunToUndo : SessionEnd::NotInterrupted;
        return result;
    }
    result.folder = journal->folder;
    result.journalDamaged = journal->damaged;
    if (journal->untrusted) {
        result.end = SessionEnd::UntrustedJournal;
        return result;
    }
    // The names are given back only in the folder the run worked in.
    if (journal->folderIdentity) {
        const std::optional<FolderIdentity> now =
            IdentityOfFolder(journal->folder, services.fileSystem);
        if (now && *now != *journal->folderIdentity) {
            result.end = SessionEnd::FolderReplaced;
            return result;
        }
    }
    if (journal->undone) {
        result.end = SessionEnd::AlreadyUndone;
        return result;
    }
    if (JournalInUse(*journal, services.journals)) {
        result.end = SessionEnd::StillGoing;
        return result;
    }
    const Answer answer = frontEnd.ConfirmUndo(*journal, NamesToGiveBack(*journal),
                                               target == UndoTarget::InterruptedRun);
    if (answer != Answer::Yes) {
        result.end = EndOf(answer);
        return result;
    }
    frontEnd.StepStarted(WorkStep::Undoing);
    SessionListener listener(frontEnd);
    result.report = UndoJournal(*journal, services.fileSystem, services.journals, &listener);
    frontEnd.StepEnded(WorkStep::Undoing);
    return result;
}

QString InterruptedRunFolder(const SessionServices& services) {
    const std::optional<Journal> journal =
        InterruptedLastJournal(services.journals, services.environment);
    return journal ? journal->folder : QString();
}
