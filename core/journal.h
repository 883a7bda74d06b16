#pragma once

// The journal of a run: the chosen folder, then every rename recorded before it is
// attempted and completed after it, with any temporary name it goes through, so that
// after a crash the journal says which entries are under which name. Undo replays it
// backwards with the same safe rename. Journals are kept in the user's state folder,
// the newest ten of them.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "core/run_engine.h"
#include "platform/file_system.h"
#include "platform/journal_file.h"

// How many journals are kept; older ones are removed when a run begins.
inline constexpr int kJournalsKept = 10;

// The folder of the journals: $XDG_STATE_HOME/nomtide, or ~/.local/state/nomtide when
// that is not set, read at each call.
QString JournalFolder();

// The journal of a run being made, written as the run goes. A record reaches the
// system before the rename it announces is attempted, so it outlives the process; it
// is forced to the disk before every temporary name and when the run finishes, waiting
// for the disk, and a quarter of a second after the run began and after each time
// since, by the file's own thread while the renames go on.
class RunJournal : public RunRecorder {
  public:
    // Begins the journal of a run in Folder: a new file in JournalFolder (made when
    // missing) holding the folder; all but the newest kJournalsKept
    // journals not in use are removed. Null, with the system's text in *Error, when the
    // journal cannot be written.
    static std::unique_ptr<RunJournal> Begin(const QString& folder, QString* error);

    FsResult RenameStarting(const QString& parent, const QByteArray& oldName,
                            const QByteArray& newName, bool folder) override;
    void TemporaryNameChosen(const QByteArray& temporary) override;
    void RenameFinished(const RenameResult& result) override;

    // Marks the run finished and forces the journal to the disk; the journal is then
    // released.
    FsResult Finish();

    // The first failure to write the journal or force it to the disk; Ok while there is
    // none. Once it has failed, RenameStarting refuses every rename with it.
    const FsResult& Failure() const { return failure_; }

    // The path of the journal file.
    const QString& Path() const { return path_; }

  private:
    RunJournal(QString path, std::unique_ptr<JournalFile> file);
    // How far a write goes: to the file, also to the disk while the run goes on, or also
    // to the disk before it returns.
    enum class Reach { File, DiskInBackground, Disk };
    FsResult Write(Reach reach);

    QString path_;
    std::unique_ptr<JournalFile> file_;
    QByteArray buffer_;   // records not yet written: at most the end of the last rename
    QString lastParent_;  // the folder of the last P record
    bool parentWritten_ = false;
    bool temporaryNamed_ = false;  // a T record was written
    QElapsedTimer sinceSync_;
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
    bool folder = false;
    QByteArray
        parent;  // relative to the chosen folder, as named at the rename; "" or ending in "/"
    QByteArray oldName;
    QByteArray newName;
    QByteArray temporary;  // the last temporary name the rename went through, if any
    JournalState state = JournalState::Unknown;
    QByteArray undoTemporary = {};  // the temporary name its undo went through, if any
};

// A journal as read back.
struct Journal {
    QString path;
    QString folder;  // the chosen folder, absolute
    std::vector<JournalRename> renames;
    bool finished = false;
    bool undone = false;
    qint64 length = 0;  // the bytes of its whole lines, before any line cut short
};

// The journal at Path; nullopt when it cannot be read or is no journal. A last line
// cut short, and the zeros a crash may leave after it, are left out.
std::optional<Journal> ReadJournal(const QString& path);

// The paths of the journals in JournalFolder, oldest first.
QStringList JournalPaths();

// The newest journal; nullopt when there is none.
std::optional<Journal> LastJournal();

// True while the run of Journal is still going, in this process or another.
bool JournalInUse(const Journal& journal);

// True when the run of Journal ended without finishing (a crash, a kill, a power cut)
// and has not been undone.
bool IsInterrupted(const Journal& journal);

// The newest journal when IsInterrupted holds for it; nullopt otherwise. The journal
// of a run that finished is not read beyond the records that say so.
std::optional<Journal> InterruptedLastJournal();

// The absolute paths of the entries that runs not undone left under a temporary name,
// or may have (an interrupted run or undo, a failed case-only change), for
// RunRequest::held.
QStringList HeldTemporaryPaths();

// Gives every entry of Journal's run its old name back, in the reverse order of the
// run, through the safe rename: nothing is replaced, and an entry renamed, moved or
// deleted since is skipped and reported. Temporary names the undo goes through are
// added to the journal first, so that an undo cut short is taken up again by the
// next. The report counts as renamed the entries given back their names and as
// unchanged those already under them. Marks the journal undone. Fails as a whole, with
// one SystemError on the journal's path, only when the journal cannot be written (or
// another undo holds it); nothing is renamed then. Listener, when given, hears the
// progress of each entry before it is given back and is asked whether to stop; an undo
// stopped there is not marked undone, so that the next takes up the rest.
RunReport UndoJournal(const Journal& journal, FileSystem& fileSystem = SystemFileSystem(),
                      RunListener* listener = nullptr);
