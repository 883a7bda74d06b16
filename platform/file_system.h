// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>

// The operations on folders and names that the listing and the rename need, all of
// them relative to an open folder. Abstract so that tests can put a file system of
// their own (one that ignores case, refuses a listing or answers success and does
// nothing) in place of the real one. Names are single path components in the system's
// own bytes.

// How an operation ended.
enum class FsStatus {
    Ok,
    NotFound,      // no entry by that name
    Exists,        // the target name is taken
    NotSupported,  // the file system cannot do this (a rename that refuses to replace)
    NotFolder,     // the entry is not a folder, or is a link that was not followed
    Failed,        // any other error; message says which
};

struct FsResult {
    FsStatus status = FsStatus::Ok;
    QString message;  // the system's own text for the error; empty on success

    bool ok() const { return status == FsStatus::Ok; }
};

// An open folder. It stays the same folder when it or a folder above it is renamed.
// The implementation that opened it releases it when the last copy of its pointer goes.
class FolderHandle {
  public:
    virtual ~FolderHandle() = default;
};
using Folder = std::shared_ptr<FolderHandle>;

// What an entry is, seen without following a link as the last component.
enum class EntryKind {
    File,          // a regular file, or anything not listed below
    Folder,        // a folder
    LinkToFolder,  // a symbolic link that leads to a folder
    Link,          // a symbolic link that leads to anything else, or nowhere
    Device,        // a character or block device, a FIFO or a socket
};

// One entry of a folder, as the enumeration gives it.
struct RawEntry {
    QByteArray name;
    EntryKind kind = EntryKind::File;
};

// Which entry an open folder, or a name in one, is: the same two numbers for as long as it
// exists, whatever it is named and wherever it is moved on its file system.
struct FolderIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FolderIdentity&) const = default;
};

// What an entry is as a whole, a link not followed: enough to tell whether a name that a
// step cut short left is still what the step made.
struct EntryStatus {
    FolderIdentity identity;
    EntryKind kind = EntryKind::File;  // a link counts as Link, whatever it leads to
    quint64 links = 0;                 // how many names the entry has
    qint64 size = 0;                   // in bytes
};

// Why a driver is not trusted with any rename at all.
enum class RenameRefusal {
    None,
    DamagesFiles,         // renames there damage files or the volume (fusefat)
    ShowsNamesInOwnCase,  // names are listed in a case of the driver's own, so what a
                          // rename would change cannot be seen (lowntfs-3g ignore_case)
};

// What the rename must know of the file system that holds a folder.
struct FolderTraits {
    // Renames are made by the kernel's own driver, which changes the name whenever it
    // answers success (ext4, xfs, btrfs, tmpfs and the like): no check afterwards.
    bool faithful = false;
    // The driver is known to lose the contents of a renamed folder, or cannot be
    // identified: only empty folders are renamed there.
    bool losesFolderContents = false;
    // The driver damages a file whose name changes only in case (fusefat leaves its
    // clusters marked free): such renames go through a temporary name in two steps.
    bool caseOnlyFileRenamesInTwoSteps = false;
    // Names are found ignoring case, always (FAT, exFAT): an entry answers to every
    // spelling of its name, so no other entry can come to hold a name that differs from
    // its own only in case.
    bool ignoresCase = false;
    // The longest name the file system takes, in bytes.
    int maxNameLength = 255;
    // Not None when no name is to be changed there at all, and why.
    RenameRefusal refusal = RenameRefusal::None;
    // Of the folder itself, not of its file system: the system's error (errno) for any
    // change of a name in it, as the kernel answers a check of the folder before any
    // change (EACCES where the process may not write it, EROFS on a read-only mount,
    // EPERM for an immutable folder); 0 where names there may be changed. Only the plan
    // heeds it: the run asks the system, and reports what the system answers.
    int changeRefused = 0;
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Opens the folder at path (absolute, or relative to the working folder),
    // following links. Fails with NotFound or NotFolder when path names no folder.
    virtual FsResult OpenFolder(const QByteArray& path, Folder* folder) = 0;

    // Opens the folder at the absolute path Path without following a link anywhere in it:
    // fails with NotFolder when one of its components is a link, and with NotSupported
    // where the system cannot tell.
    virtual FsResult OpenFolderNoFollow(const QByteArray& path, Folder* folder) {
        (void)path, (void)folder;
        return {FsStatus::NotSupported, {}};
    }

    // Opens the folder name inside parent, never following a link: a link as name
    // fails with NotFolder. Fails with NotFound when there is no such entry.
    virtual FsResult OpenSubfolder(const Folder& parent, const QByteArray& name,
                                   Folder* folder) = 0;

    // Stores in *entries every entry of folder except "." and "..", in the system's
    // order. Fails when the folder cannot be read to its end; the entries read before
    // are kept.
    virtual FsResult ListEntries(const Folder& folder, std::vector<RawEntry>* entries) = 0;

    // Stores in *kind what the entry that answers to name inside folder is. Fails
    // with NotFound when no entry answers to it (on a file system that ignores case,
    // an entry whose name differs only in case answers).
    virtual FsResult Lookup(const Folder& folder, const QByteArray& name, EntryKind* kind) = 0;

    // Renames from to to inside folder, refusing with Exists when an entry answers to
    // to. Fails with NotSupported where the file system cannot refuse atomically.
    virtual FsResult RenameNoReplace(const Folder& folder, const QByteArray& from,
                                     const QByteArray& to) = 0;

    // Makes to a second name of the file from inside folder, refusing with Exists when
    // an entry answers to to. Fails with NotSupported where the file system has no
    // hard links.
    virtual FsResult Link(const Folder& folder, const QByteArray& from, const QByteArray& to) = 0;

    // Removes the name name of a file inside folder.
    virtual FsResult Unlink(const Folder& folder, const QByteArray& name) = 0;

    // Renames from to to inside folder as the system does, which may replace an
    // entry that answers to to. Callers check first.
    virtual FsResult Rename(const Folder& folder, const QByteArray& from, const QByteArray& to) = 0;

    // Makes the empty folder name inside folder. Fails with Exists when an entry answers
    // to name, and with NotSupported where the file system cannot make folders.
    virtual FsResult MakeFolder(const Folder& folder, const QByteArray& name) {
        (void)folder, (void)name;
        return {FsStatus::NotSupported, {}};
    }

    // Makes the empty file name inside folder, never following a link. Fails with Exists
    // when an entry answers to name, and with NotSupported where the file system cannot.
    virtual FsResult MakeFile(const Folder& folder, const QByteArray& name) {
        (void)folder, (void)name;
        return {FsStatus::NotSupported, {}};
    }

    // Removes the folder name inside folder when it is empty; fails with Exists when it
    // is not.
    virtual FsResult RemoveFolder(const Folder& folder, const QByteArray& name) {
        (void)folder, (void)name;
        return {FsStatus::NotSupported, {}};
    }

    // What the rename must know of the file system that holds folder.
    virtual FolderTraits TraitsOf(const Folder& folder) = 0;
    // Whether several threads may call it at once, each with folders of its own: the
    // listing then reads the folders of a large tree on more than one.
    virtual bool AllowsConcurrentCalls() const { return false; }

    // Stores in *path the absolute path at which Folder is now, as the system resolves it
    // (no link, "." or ".." in it). Fails with NotSupported where the system cannot tell,
    // and with NotFound when the folder was removed.
    virtual FsResult PathOf(const Folder& folder, QByteArray* path) {
        (void)folder, (void)path;
        return {FsStatus::NotSupported, {}};
    }

    // Stores in *identity which folder Folder is. Fails with NotSupported where the file
    // system cannot tell.
    virtual FsResult IdentityOf(const Folder& folder, FolderIdentity* identity) {
        (void)folder, (void)identity;
        return {FsStatus::NotSupported, {}};
    }

    // Stores in *identity which entry answers to name inside folder, a link not followed.
    // Fails with NotSupported where the file system cannot tell.
    virtual FsResult IdentityOfEntry(const Folder& folder, const QByteArray& name,
                                     FolderIdentity* identity) {
        (void)folder, (void)name, (void)identity;
        return {FsStatus::NotSupported, {}};
    }

    // Stores in *status what the entry name inside folder is, a link not followed. Fails
    // with NotSupported where the file system cannot tell.
    virtual FsResult StatusOfEntry(const Folder& folder, const QByteArray& name,
                                   EntryStatus* status) {
        (void)folder, (void)name, (void)status;
        return {FsStatus::NotSupported, {}};
    }

    // The names of every entry of folder, as ListEntries gives them.
    FsResult ListNames(const Folder& folder, QList<QByteArray>* names) {
        std::vector<RawEntry> entries;
        const FsResult listed = ListEntries(folder, &entries);
        names->clear();
        names->reserve(static_cast<qsizetype>(entries.size()));
        for (RawEntry& entry : entries) names->append(std::move(entry.name));
        return listed;
    }
};

// The file system of this machine. Never fails; lives for the whole program.
FileSystem& SystemFileSystem();
