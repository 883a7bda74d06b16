// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The case-change run without a window: which entries, in which order, what new
// name each one gets and what became of each rename. The window drives it with its
// status line, progress bar and message pumping; tests, benchmarks and the command
// line drive exactly the same code.

#include <QString>
#include <QStringList>
#include <vector>

#include "core/run/rename.h"
#include "core/text/case_rules.h"
#include "core/tree/listing.h"
#include "platform/locale_name.h"

// Which list a phase of the run works on.
enum class RunPhase { Files, Folders };

// What a run is asked to do.
struct RunRequest {
    CaseMode mode = CaseMode::None;  // None renames nothing: every entry stays as it is
    QString folder;
    bool recursive = false;
    bool files = true;
    bool folders = true;
    // Whether entries whose name begins with "." are listed and hidden folders walked
    // into; left out by default, since on this platform a dot-name is how programs find
    // their own files.
    bool hidden = false;
    // Wildcard patterns of entries to leave out, each folder with everything below it
    // (ListFilesAndFolders): against the name, or the path below Folder when it holds "/".
    QStringList exclude = {};
    // When not empty, wildcard patterns of the same form of the only entries to rename;
    // an entry that matches one of Exclude too is left out. Every folder is walked into.
    QStringList include = {};
    // The chosen folder as it was opened once, before the plan; when set, the listing and
    // the run work in it and never open Folder by path again, so that a folder put in its
    // place meanwhile (or a link to another) is not worked in.
    Folder top = {};
    // Entries left alone, with the reason HeldByUnfinishedRun: the absolute, clean paths
    // (without a final separator) of the temporary names that unfinished runs left.
    QStringList held = {};
    // Entries left out of the lists without a word: the absolute, clean paths of the
    // second names that the run removes first, finishing the moves an interrupted run left
    // half done (SecondNamesToFinish).
    QStringList secondNames = {};
    // The POSIX name of the locale whose collation orders the run (CollatorForLocale): the
    // front ends give the user's collation locale (CollationLocaleName), which need not be
    // the interface language's; by default the order of code units.
    QString collationLocale = {};
    // Which part of each name the mode changes (CaseChangedNameInto).
    NamePart part = NamePart::NameAndExtension;
};

// A name that could not be changed.
struct RunFailure {
    QString path;  // the entry as it is on disk after the run (folders end in "/")
    FailureCode code = FailureCode::None;
    QString systemText;  // the system's own error text, where it gave one
    QString holder;      // Taken: the path of the entry that has the name, after the run;
                         // LeftUnderTemporaryName: the path under the temporary name
};

// What became of every entry of a run.
struct RunReport {
    int renamed = 0;
    int unchanged = 0;  // entries whose name needed no change, reached or not
    std::vector<RunFailure> failures;
    bool stopped = false;  // the listener asked the run to stop before its end
    int left = 0;          // entries not reached because the run was stopped, whose name
                           // the run would have changed
    // An undo: the failures that leave a name for the next undo to give back (not those of
    // entries gone from disk as the user left them).
    int notGivenBack = 0;
};

// The entries of a run, in the order they are renamed, as the listing found them: a
// run given these renames exactly them, whatever the disk holds by then.
struct RunLists {
    // What the listing could not read: the path as bytes, and why.
    struct Problem {
        QByteArray path;
        FailureCode code;
        QString systemText;  // the system's own text, where it gave one
    };
    PathList files;
    PathList folders;
    std::vector<Problem> problems;
    // The listing's listener stopped it: the lists hold what it found before, unordered.
    bool stopped = false;
};

// What a front end does while the run works. Each call comes at its step of the run:
// a phase's status once its list is known not to be empty, the progress of each entry
// before that entry is renamed, and the reset at the end of a phase. Given to a listing
// (ListRun), it follows that too, as a ListingListener.
class RunListener : public ListingListener {
  public:
    virtual ~RunListener() = default;
    virtual void PhaseStarted(RunPhase phase) = 0;
    // Index counts from 0 to Last; Progress is ScaledRound(Index, Last, 100).
    virtual void EntryStarted(int index, int last, int progress) = 0;
    // What became of the rename of the entry at Path, as it is on disk at its turn, to
    // NewPath, right after it was requested; in a run whose mode is None entries get no
    // call, and none gets it unless FollowsEntries, asked at the start of each
    // phase, is true (the paths cost time on every entry).
    virtual bool FollowsEntries() { return false; }
    virtual void EntryFinished(const QString& path, const QString& newPath,
                               const RenameResult& result) {
        (void)path, (void)newPath, (void)result;
    }
    // The same, told in parts: the path of the folder that holds the entry as it is on
    // disk at its turn (with its final separator), its name and its new name. By default
    // the paths are put together for EntryFinished; a listener that needs no whole paths
    // saves building them for every entry.
    virtual void EntryFinishedIn(const QString& folderNow, QStringView name, QStringView newName,
                                 bool folder, const RenameResult& result);
    virtual void PhaseEnded(RunPhase phase) = 0;
    // StopRequested, as a run asks it: before each entry, true ending the run there, the
    // entry in hand having been renamed already. The phase still ends with PhaseEnded; a
    // later phase does not start.
};

// What a run tells its record of itself: each rename that changes a name, before it is
// attempted (a name that stays as it is is neither recorded nor asked of the disk), with
// the folder that holds the entry as it is named at that moment (relative to the chosen
// folder, empty for the chosen folder itself, otherwise ending in "/"), any temporary
// name it goes through, and what became of it. A rename whose start cannot be recorded
// is not attempted: it fails with SystemError and the recorder's text.
class RunRecorder : public TemporaryNameObserver {
  public:
    virtual FsResult RenameStarting(const QString& parent, const QByteArray& oldName,
                                    const QByteArray& newName, bool folder) = 0;
    virtual void RenameFinished(const RenameResult& result) = 0;
};

// The entries of Request in the order of the run: each phase's list below the folder
// (recursively when asked), ordered by the collation of Request.collationLocale.
// FolderRead, when given, hears of every folder read, as ListFilesAndFolders tells of
// them; Listener follows the listing and may stop it (Lists.stopped). The listing and the
// ordering may start threads through Threads; the held paths are made absolute against
// the working folder of Environment.
RunLists ListRun(const RunRequest& request, FileSystem& fileSystem, const Environment& environment,
                 Threads& threads, const FolderRead& folderRead = {},
                 ListingListener* listener = nullptr);

// The path of the folder a run of Request works in, as it is now: that of Request.top,
// which stays the folder opened before the question even when another takes its path
// meanwhile; Request.folder where there is no Top or its path cannot be told.
QString WorkedInFolder(const RunRequest& request, FileSystem& fileSystem);

// Runs the file phase and then the folder phase of Request: each renames the entries of
// its list, inside the folder that holds it as that folder is named on disk at that
// moment, to CaseChangedNameInto of its last component, through the safe rename. Nothing
// above the chosen folder is looked at beyond opening it. Without Lists the run lists
// the entries itself. Entries whose name begins with "." are left out unless
// Request.hidden. A run stopped by its listener counts the entries of both phases it did
// not reach: in Report.left those whose name it would have changed, in Report.unchanged
// those that needed no change. Recorder, when given, hears of every rename request.
// Paths are told below WorkedInFolder.
// Temporary names carry the process id of Environment. Never fails as a whole: every
// outcome is in the report. Request.part is the part of each name that the mode changes.
RunReport RunCaseChange(const RunRequest& request, RunListener& listener, FileSystem& fileSystem,
                        const Environment& environment, Threads& threads,
                        const RunLists* lists = nullptr, RunRecorder* recorder = nullptr);

// Why a name could not be changed, as a phrase in Swedish or English. Holder is the
// path of the entry that has the name, or of the temporary name, where the code has one.
QString FailureReasonText(FailureCode code, const QString& systemText, const QString& holder,
                          bool swedish);
QString FailureReasonText(const RunFailure& failure, bool swedish);
