// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rename behind the case-change run: one name to another inside one open folder.
// It never replaces another entry, makes case-only changes on file systems that ignore
// case, and says what happened to every request.

#include <QByteArray>
#include <QMultiHash>
#include <QSet>
#include <QString>

#include "platform/environment.h"
#include "platform/file_system.h"

enum class RenameOutcome { Renamed, Unchanged, Failed };

// Why a name could not be changed.
enum class FailureCode {
    None,
    Taken,                   // another entry has the new name; `holder` names it
    Vanished,                // the entry is no longer there under its old name
    NotFolder,               // a folder of the run is no longer a folder, or is a link
    UnreadableFolder,        // a folder could not be read
    UndecodableName,         // the name is not valid UTF-8 text
    UnchangedByFileSystem,   // the file system answered success but kept the old name
    FolderContentsAtRisk,    // the driver would lose the contents of the renamed folder
    LeftUnderTemporaryName,  // a failed case-only change left the entry under `holder`
    RemovedByFileSystem,     // a failed rename removed the entry: it is under no name
    FolderMadeAgain,         // a failed rename removed the empty folder; it was made
                             // again under its old name
    DriverDamagesFiles,      // the file system's driver damages files when names change
    DriverShowsOwnCase,      // the driver lists names in a case of its own
    NameTooLong,             // the new name is longer than the file system takes
    NoSafeRename,            // the file system has no way to rename that refuses to
                             // replace another entry
    HeldByUnfinishedRun,     // the name is a temporary name that an unfinished run's
                             // journal lists: the entry waits for that run's undo
    SystemError,             // the system refused; `systemText` says why
};

struct RenameResult {
    RenameOutcome outcome = RenameOutcome::Failed;
    FailureCode code = FailureCode::None;
    QString systemText;  // the system's own error text, where it gave one
    QByteArray holder;   // Taken: the entry that has the name; or the temporary name
};

// Told of each temporary name a rename goes through, before the entry is moved to it,
// so that a record of the rename can say where the entry is should the process end there;
// and of each step that leaves a second entry of the rename's own beside the entry while
// it lasts, before it is made, so that what a kill leaves there can be taken away.
class TemporaryNameObserver {
  public:
    virtual ~TemporaryNameObserver() = default;
    virtual void TemporaryNameChosen(const QByteArray& temporary) = 0;
    // An empty folder (Folder), or an empty file, is about to be made under To, for the
    // entry From to be renamed over it. The step is not made when this fails.
    virtual FsResult PlaceholderMaking(const QByteArray& from, const QByteArray& to, bool folder) {
        (void)from, (void)to, (void)folder;
        return {};
    }
    // To is about to be made a second name of the file From, which then has Links names,
    // before From is removed. The step is not made when this fails.
    virtual FsResult SecondNameMaking(const QByteArray& from, const QByteArray& to, quint64 links) {
        (void)from, (void)to, (void)links;
        return {};
    }
};

// The names of the folder a run renames in, kept from one rename to the next there: a
// rename that must know which entries answer to a name (on a file system that ignores
// case, or that cannot refuse to replace) reads them at its first need and keeps them up
// to date with each rename it makes, instead of listing the folder each time. Where an
// answer surprises (a name taken, the entry gone), the folder is read again first.
class FolderNames {
  public:
    bool Known() const { return known_; }
    // Reads the names of Folder afresh.
    FsResult Read(FileSystem& fileSystem, const Folder& folder);
    // Forgets them: the next need reads them again.
    void Forget();
    bool Contains(const QByteArray& name) const { return known_ && names_.contains(name); }
    // An entry other than Self whose name equals Wanted ignoring case; empty for none.
    QByteArray OtherAnswering(const QByteArray& self, const QByteArray& wanted) const;
    // The entry From is now called To.
    void Renamed(const QByteArray& from, const QByteArray& to);

    // A change of case was seen to take on disk in this folder: the driver changes case
    // when it answers success, and later renames there need no listing to show it.
    bool caseChangesTake = false;
    // An entry was seen to answer to another spelling of its own name: the folder
    // ignores case.
    bool ignoresCase = false;
    // The system was seen to lack the rename that refuses to replace here, and to find no
    // entry for the other spelling of a name that is there: the folder respects case.
    bool lacksNoReplace = false;
    bool respectsCase = false;
    // The file system was seen to have no hard links: a file is not given a second name
    // there, nor is one recorded.
    bool lacksHardLinks = false;

  private:
    bool known_ = false;
    QSet<QByteArray> names_;
    QMultiHash<QString, QByteArray> folded_;  // the decodable names, by FoldCase
};

// The failure for every name that would change in a folder whose traits refuse all
// renames; None when they refuse none.
FailureCode RefusalCode(const FolderTraits& traits);

// Whether a run refuses to leave the name Name alone in a folder whose traits are Traits
// even though it would not change it: a driver that shows names in a case of its own
// hides whether a name with letters that have case would change.
bool RefusedUnchanged(const FolderTraits& traits, const QByteArray& name);

// Renames the entry OldName of Folder to NewName. Returns Failed with RefusalCode when
// Traits refuse renames (even for equal names, where RefusedUnchanged), Unchanged when
// the names are equal, Renamed when the entry has the new name, and Failed with a code otherwise,
// in which case the entry keeps its old name (unless the code says otherwise); no
// other entry is ever replaced. With MustBeFolder, an entry that is not a folder (or a
// link to one) is refused. Traits are those of Folder's file system. Observer, when
// given, hears of every temporary name before it is used; a temporary name carries the
// process id that Environment gives. Names, when given, are Folder's names as the caller
// keeps them from one rename to the next in that folder.
RenameResult RenameInFolder(FileSystem& fileSystem, const Folder& folder,
                            const FolderTraits& traits, const QByteArray& oldName,
                            const QByteArray& newName, bool mustBeFolder,
                            TemporaryNameObserver* observer, const Environment& environment,
                            FolderNames* names = nullptr);
