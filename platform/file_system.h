#pragma once

#include <memory>

#include <QByteArray>
#include <QList>
#include <QString>

// The few operations on folders and names that the safe rename needs. Abstract so
// that tests can put a file system of their own (one that answers success and does
// nothing, say) in front of the real one. Names are single path components in the
// system's own bytes; paths are whole paths in the system's own bytes.

// How an operation ended.
enum class FsStatus {
    Ok,
    NotFound,      // no entry by that name, or a folder of the path is missing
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

// An open folder. The implementation that opened it releases it when the last
// copy of its pointer goes.
class FolderHandle {
  public:
    virtual ~FolderHandle() = default;
};
using Folder = std::shared_ptr<FolderHandle>;

// What an entry is, seen without following a link as the last component.
enum class EntryKind { Folder, LinkToFolder, Other };

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Opens the folder at path (absolute, or relative to the working folder),
    // following links. Fails with NotFound or NotFolder when path names no folder.
    virtual FsResult OpenFolder(const QByteArray& path, Folder* folder) = 0;

    // Opens the folder name inside parent; when followLink is false, a link as name
    // fails with NotFolder. Fails with NotFound when there is no such entry.
    virtual FsResult OpenSubfolder(const Folder& parent, const QByteArray& name, bool followLink,
                                   Folder* folder) = 0;

    // Stores in *names the names of every entry of folder except "." and "..", in the
    // system's order. Fails when the folder cannot be read.
    virtual FsResult ListNames(const Folder& folder, QList<QByteArray>* names) = 0;

    // Stores in *kind what the entry that answers to name inside folder is. Fails
    // with NotFound when no entry answers to it (on a file system that ignores case,
    // an entry whose name differs only in case answers).
    virtual FsResult Lookup(const Folder& folder, const QByteArray& name, EntryKind* kind) = 0;

    // Renames from to to inside folder, refusing with Exists when an entry answers to
    // to. Fails with NotSupported where the file system cannot refuse atomically.
    virtual FsResult RenameNoReplace(const Folder& folder, const QByteArray& from,
                                     const QByteArray& to) = 0;

    // Renames from to to inside folder as the system does, which may replace an
    // entry that answers to to. Callers check first.
    virtual FsResult Rename(const Folder& folder, const QByteArray& from, const QByteArray& to) = 0;

    // True where the driver of folder's file system is known to lose the contents of
    // a folder that is renamed (fusefat 0.1a does); false elsewhere and when it cannot
    // tell.
    virtual bool LosesRenamedFolderContents(const Folder& folder) = 0;

    // True where folder lies on a file system whose renames are made by the kernel's
    // own driver, which changes the name whenever it answers success (ext4, xfs, btrfs,
    // tmpfs and the like), so that a rename needs no check afterwards; false elsewhere,
    // FUSE drivers among them, and when it cannot tell.
    virtual bool RenamesAreFaithful(const Folder& folder) {
        (void)folder;
        return false;
    }
};

// The file system of this machine. Never fails; lives for the whole program.
FileSystem& SystemFileSystem();
