// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The journal of a run: the chosen folder, then every rename recorded before it is
// attempted and completed after it, with any temporary name it goes through, so that
// after a crash the journal says which entries are under which name. Undo replays it
// backwards with the same safe rename. Journals are kept in the user's state folder,
// the newest ten of them and any older one an undo still has to take. Every record carries its
// checksum, so that a record cut short or altered is told from a whole one. Files and folders are
// reached through a JournalStore, the state folder and the clock through an Environment.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "core/run/run_engine.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/journal_store.h"

// How many journals are kept; older ones are removed when a run begins, except those
// held for undo (IsHeldForUndo).
inline constexpr int kJournalsKept = 10;

// The folder of the journals: $XDG_STATE_HOME/nomtide, or ~/.local/state/nomtide when
// that is not set, read at each call.
QString JournalFolder(const Environment& environment);

// The journal of a run being made, written as the run goes. A record reaches the
// system before the rename it announces is attempted, so it outlives the process; it
// is forced to the disk before every temporary name and when the run finishes, waiting
// for the disk, and a quarter of a second after the run began and after each time
// since, by the file's own thread while the renames go on.
//
// Once a record cannot be written or forced to the disk (a full disk, a failing sync,
// in the background too), the journal has failed: Failure says why, and from then on
// every rename is refused with that failure, so that none goes unrecorded. The caller
// stops the run when Failure is not ok.
class RunJournal : public RunRecorder {
  public:
    // Begins the journal of a run in Folder (relative to the working folder when not
    // absolute): a new file in JournalFolder (made when missing) holding the folder,
    // Identity when given, and when the run began with its Mode and the Part of the names it
    // changes (a record of its own, written only when not NameAndExtension); all but the newest
    // kJournalsKept journals are removed, except those in use or held for undo. Null, with the
    // journal's path and the system's text in *Error, when the journal cannot be written.
    static std::unique_ptr<RunJournal> Begin(const QString& folder, QString* error,
                                             JournalStore& store, const Environment& environment,
                                             std::optional<FolderIdentity> identity = {},
                                             CaseMode mode = CaseMode::None,
                                             NamePart part = NamePart::NameAndExtension);

    // Records the start of a rename; fails, recording nothing, once the journal has
    // failed.
    [[nodiscard]] FsResult RenameStarting(const QString& parent, const QByteArray& oldName,
                                          const QByteArray& newName, bool folder) override;
    // Records the temporary name and forces the journal to the disk; a failure is kept
    // in Failure.
    void TemporaryNameChosen(const QByteArray& temporary) override;
    // Record the step and force the journal to the disk; a failure is kept in Failure and
    // returned, and the step is then not made.
    FsResult PlaceholderMaking(const QByteArray& from, const QByteArray& to, bool folder) override;
    FsResult SecondNameMaking(const QByteArray& from, const QByteArray& to, quint64 links) override;
    void RenameFinished(const RenameResult& result) override;

    // Marks the run finished, after a "stopped" record when Stopped (its listener stopped
    // it: SIGTERM, Ctrl-C, the window's Stop), and forces the journal to the disk; the
    // journal is then released. Fails, writing nothing, when the journal has failed before.
    [[nodiscard]] FsResult Finish(bool stopped = false);

    // The first failure to write the journal or force it to the disk; Ok while there is
    // none. Once it has failed, RenameStarting refuses every rename with it.
    const FsResult& Failure() const { return failure_; }

    // The path of the journal file.
    const QString& Path() const { return path_; }

  private:
    RunJournal(QString path, std::unique_ptr<JournalFile> file, const Environment& environment);
    // How far a write goes: to the file, also to the disk while the run goes on, or also
    // to the disk before it returns.
    enum class Reach { File, DiskInBackground, Disk };
    // Writes the buffer; the first failure is kept in failure_.
    FsResult Write(Reach reach);

    QString path_;
    std::unique_ptr<JournalFile> file_;
    const Environment& environment_;
    QByteArray buffer_;   // records not yet written: at most the end of the last rename
    QString lastParent_;  // the folder of the last P record
    bool parentWritten_ = false;
    bool temporaryNamed_ = false;  // a T record was written
    qint64 lastSync_ = 0;          // when the journal was last forced to the disk, in ms
    FsResult failure_;
};

// Where the entry of a recorded rename is, as far as its journal says.
enum class JournalState {
    Unknown,    // the rename began but its end was not recorded: the disk decides
    New,        // under its new name
    Old,        // under its old name, or not touched by the run
    Temporary,  // left under the temporary name
    Gone,       // the file system removed it
};

// One rename of a journal.
struct JournalRename {
    // The small fields first: a journal of a million renames holds a million of these.
    bool folder = false;
    JournalState state = JournalState::Unknown;
    // An undo that left the run partly undone gave it back (its old name, or gone from
    // disk as the user left it); the next undo passes it over.
    bool givenBack = false;
    QByteArray
        parent;  // relative to the chosen folder, as named at the rename; "" or ending in "/"
    QByteArray oldName;
    QByteArray newName;
    QByteArray temporary = {};      // the last temporary name the rename went through, if any
    QByteArray undoTemporary = {};  // the temporary name its undo went through, if any
};

// Whether an undo of the run has still to give Rename its old name back: the run changed
// it, or may have, and no undo has given it back yet.
inline bool ToGiveBack(const JournalRename& rename) {
    return rename.state != JournalState::Old && rename.state != JournalState::Gone &&
           !rename.givenBack;
}

// A step of the run's own or of an undo's that leaves a second entry beside the one renamed
// while it lasts, recorded before it is made: the last one a journal records, unless the
// rename it belongs to is recorded as ended since, may have been cut short by a kill.
struct JournalStep {
    enum class Kind {
        Placeholder,  // an empty folder or file made under To, for From to be renamed over it
        SecondName,   // To made a second name of the file From, before From is removed
    };
    Kind kind = Kind::Placeholder;
    std::size_t index = 0;  // of the rename it belongs to
    bool undo = false;      // a step of an undo: made in the rename's folder as it was named
    bool folder = false;    // Placeholder: an empty folder, not a file
    QByteArray from;
    QByteArray to;
    quint64 links = 0;  // SecondName: how many names the file has once linked
};

// A journal as read back.
struct Journal {
    QString path;
    QString folder;  // the chosen folder, absolute
    // Which folder it was when the run began, where the journal says (journals of earlier
    // versions of the program do not).
    std::optional<FolderIdentity> folderIdentity;
    std::vector<JournalRename> renames;
    // The step a kill may have cut short (JournalStep), where there is one.
    std::optional<JournalStep> step;
    bool finished = false;
    // Its listener stopped the run before its end (SIGTERM, Ctrl-C, the window's Stop).
    bool stopped = false;
    bool undone = false;
    // An undo gave back some of its names and not all: the renames it gave back are marked
    // givenBack, and the next undo takes up the rest. Never with undone.
    bool partlyUndone = false;
    // A record did not read back as written (its checksum differs): the journal is
    // read up to the record before it, and the rest is unreadable.
    bool damaged = false;
    // A record names its folder or an entry in a way that could lead outside the chosen
    // folder (a name holding "/", ".", "..", nothing or NUL, a folder that is not
    // absolute or is the root), or comes where no rename is open: a journal is outside
    // input, and an undo of this one renames nothing.
    bool untrusted = false;
    // When the run began, in milliseconds since 1970-01-01 00:00 UTC, and its case mode;
    // 0 and None where the journal does not say (journals of earlier versions).
    qint64 startedMs = 0;
    CaseMode mode = CaseMode::None;
    // The part of the names the run changed; NameAndExtension where the journal does not say.
    NamePart part = NamePart::NameAndExtension;
    int version = 0;    // of its format; records added to it are written in the same
    qint64 length = 0;  // the bytes of its valid whole lines, before any line cut short
    // The bytes the names of its renames are kept in, shared by its copies: the names
    // point into them, valid as long as a copy of the journal is. A name kept longer is
    // copied first (QByteArray::detach).
    std::shared_ptr<const QByteArray> names;
};

// The journal at Path; nullopt when it cannot be read or is no journal. A last line
// cut short, and the zeros a crash may leave after it, are left out; a record that
// does not match its checksum ends it, and marks it damaged.
std::optional<Journal> ReadJournal(const QString& path, JournalStore& store);

// The paths of the journals in JournalFolder, oldest first.
QStringList JournalPaths(JournalStore& store, const Environment& environment);

// The newest journal that can be read; files that cannot be read or are no journal are
// passed over. Nullopt when there is none.
std::optional<Journal> LastJournal(JournalStore& store, const Environment& environment);

// True while the run of Journal is still going, in this process or another.
bool JournalInUse(const Journal& journal, JournalStore& store);

// True when the run of Journal ended without finishing (a crash, a kill, a power cut)
// and has not been undone.
bool IsInterrupted(const Journal& journal, JournalStore& store);

// The absolute paths of the entries Journal's run left under a temporary name, or may
// have (an interrupted run or undo, a failed case-only change); none once it is undone.
QStringList TemporaryPathsOf(const Journal& journal);

// True when Journal has not been undone and its run is interrupted, partly undone or still
// holds an entry under a temporary name: such a journal is never removed to keep the newest ten,
// and an undo of the runs after it goes on to it.
bool IsHeldForUndo(const Journal& journal, JournalStore& store);

// The newest journal that can be read and has not been undone; journals undone and files
// that cannot be read or are no journal are passed over. Nullopt when there is none.
std::optional<Journal> LastJournalNotUndone(JournalStore& store, const Environment& environment);

// The journals older than Newer that an undo of it goes on to, newest first: each older
// one as long as it is held for undo (IsHeldForUndo). Journals undone and files that
// cannot be read are passed over; the first other journal ends the list.
std::vector<Journal> JournalsHeldBefore(const Journal& newer, JournalStore& store,
                                        const Environment& environment);

// The newest journal that can be read, when IsInterrupted holds for it; nullopt
// otherwise. The journal of a run that finished is not read beyond the records that say
// so.
std::optional<Journal> InterruptedLastJournal(JournalStore& store, const Environment& environment);

// The absolute paths of the entries that runs not undone left under a temporary name,
// or may have (an interrupted run or undo, a failed case-only change), for
// RunRequest::held.
QStringList HeldTemporaryPaths(JournalStore& store, const Environment& environment);

// The absolute, clean paths of the names FinishSecondNames would remove now; nothing is
// changed. The plan of a run leaves them out (RunRequest::secondNames). Journals that do
// not say which folder they worked in are left to their undo, whose question names it.
QStringList SecondNamesToFinish(FileSystem& fileSystem, JournalStore& store,
                                const Environment& environment);

// Takes away what a step cut short by a kill left of a run or an undo not undone
// (Journal::step): of a move by a second name (between the link and the removal of the
// name before it), the name before the link, when both names are still of one file with as
// many names as the journal recorded; a placeholder, while the entry to be renamed over it
// is still there and it is still empty (a folder someone filled stays). A run does this
// once it is confirmed, before its first rename, so that the entry is not refused for the
// name it already has, and so does the undo for each entry. Journals that could lead
// outside their folder, whose folder is another now, or that do not say which folder they
// worked in, are left alone.
void FinishSecondNames(FileSystem& fileSystem, JournalStore& store, const Environment& environment);

// Gives every entry of Journal's run its old name back, in the reverse order of the
// run, through the safe rename: nothing is replaced, and an entry renamed, moved or
// deleted since is skipped and reported. Entries an earlier undo gave back (givenBack)
// are passed over. Temporary names the undo goes through are added to the journal
// first, so that an undo cut short is taken up again by the next. The report counts as
// renamed the entries given back their names and as unchanged those already under them.
// Marks the journal undone when every name it set out to give back is back, or gone from
// disk as the user left it; otherwise marks it partly undone with the renames still to
// give back, counted in Report.notGivenBack, which the next undo takes up. Records past a
// damaged one are cut off the file. Fails as a whole, with one SystemError on the journal's
// path, when the journal cannot be opened (or another undo holds it); nothing is
// renamed then. When a temporary name cannot be recorded, the undo stops after that
// entry, and when "undone" cannot be, the journal is left as not undone; each is
// reported as a SystemError on the journal's path, and the next undo takes it up.
// Temporary names carry the process id Environment gives. Listener, when given, hears
// the progress of each entry before it is given back and is asked whether to stop; an
// undo stopped there is not marked undone either, and counts in Report.left the names it
// had still to give back; it marks the journal partly undone too when it gave some back.
RunReport UndoJournal(const Journal& journal, FileSystem& fileSystem, JournalStore& store,
                      const Environment& environment, RunListener* listener = nullptr);

// The names the run of Journal changed, as its summary counted them: the renames recorded
// as ended under their new name, and, where the journal is neither undone nor partly
// undone, each rename whose end was not recorded (the journal failed, or the run was
// killed, just after it) that the disk shows under its new name. The disk is only looked
// at; a journal whose folder is another now counts only what it recorded.
int RenamedByRun(const Journal& journal, FileSystem& fileSystem);
