#pragma once

// The case-change run without a window: which entries, in which order, what new
// name each one gets and what became of each rename. The window drives it with its
// status line, progress bar and message pumping; tests, benchmarks and the command
// line drive exactly the same code.

#include <QString>
#include <optional>
#include <vector>

#include "core/rename.h"

// The case modes, as the index of the case group: -1 selects none.
enum CaseIndex : int { kCaseNone = -1, kCaseUpper = 0, kCaseLower = 1, kCaseCorrect = 2 };

// Which list a phase of the run works on.
enum class RunPhase { Files, Folders };

// The path that Entry is renamed to under the case mode CaseIndex; nullopt when the
// index selects no mode. Upper and Lower convert the whole path; Correct proper-cases
// a folder's whole path, and for a file proper-cases the base name and upper-cases
// the extension, leaving the folder part as it is. Only the last component changes
// on disk, since the folders of the new path are found without regard to case.
std::optional<QString> CaseChangedPath(const QString& entry, int caseIndex, RunPhase phase);

// What a run is asked to do.
struct RunRequest {
    QString folder;
    bool recursive = false;
    bool files = true;
    bool folders = true;
    // Whether entries whose name begins with "." are listed and hidden folders walked
    // into; left out by default, since on this platform a dot-name is how programs find
    // their own files.
    bool hidden = false;
};

// A name that could not be changed, with the reason in a few words of English.
struct RunFailure {
    QString path;
    QString reason;
};

// Reason as the interface shows it: the run's own fixed reasons, which are English, in
// Swedish when asked; the system's own error texts as they are.
QString FailureReasonText(const QString& reason, bool swedish);

// What became of every entry of a run.
struct RunReport {
    int renamed = 0;
    int unchanged = 0;
    std::vector<RunFailure> failures;
    bool stopped = false;  // the listener asked the run to stop before its end
    int left = 0;          // entries not reached because the run was stopped
};

// What a front end does while the run works. Each call comes at its step of the run:
// a phase's status once its list is known not to be empty, the progress of each entry
// before that entry is renamed, and the reset at the end of a phase.
class RunListener {
  public:
    virtual ~RunListener() = default;
    virtual void PhaseStarted(RunPhase phase) = 0;
    // Index counts from 0 to Last; Progress is ScaledRound(Index, Last, 100).
    virtual void EntryStarted(int index, int last, int progress) = 0;
    // The case mode for the entry about to be renamed, read afresh for each one.
    virtual int CaseIndex() = 0;
    // What became of the rename of Path to NewPath, right after it was requested;
    // entries for which no mode is selected get no call.
    virtual void EntryFinished(const QString& path, const QString& newPath,
                               const RenameResult& result) {
        (void)path, (void)newPath, (void)result;
    }
    virtual void PhaseEnded(RunPhase phase) = 0;
    // Asked before each entry: true ends the run there, the entry in hand having been
    // renamed already. The phase still ends with PhaseEnded; a later phase does not start.
    virtual bool StopRequested() { return false; }
};

// Runs the file phase and then the folder phase of Request: each lists its entries
// below the folder (recursively when asked), orders them by the user's collation and
// renames each one to CaseChangedPath through the safe rename, never leaving the
// folder. Names the listing could not read as text, and folders it could not read,
// are reported as failures. Entries whose name begins with "." are left out unless
// Request.hidden. A run stopped by its listener counts in Report.left the entries of
// both phases it did not reach. Never fails as a whole: every outcome is in the report.
RunReport RunCaseChange(const RunRequest& request, RunListener& listener);
RunReport RunCaseChange(const RunRequest& request, RunListener& listener, FileSystem& fileSystem);
