// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The system's file system behind a class whose every call a test can override, to add
// a fault or an event before or after the real operation.

#include "platform/file_system.h"

// Passes file system calls unchanged to the system's implementation and returns its results as
// they are. A test derives from it, overrides the operations it wants to disturb, and calls the
// base version or real_ for the true effect. Folder handles and output pointers go straight
// through, so what one call opens can be used in any other, overridden or not.
class ForwardingFileSystem : public FileSystem {
  public:
    FsResult OpenFolder(const QByteArray& path, Folder* folder) override {
        return real_.OpenFolder(path, folder);
    }
    FsResult OpenSubfolder(const Folder& parent, const QByteArray& name, Folder* folder) override {
        return real_.OpenSubfolder(parent, name, folder);
    }
    FsResult ListEntries(const Folder& folder, std::vector<RawEntry>* entries) override {
        return real_.ListEntries(folder, entries);
    }
    FsResult Lookup(const Folder& folder, const QByteArray& name, EntryKind* kind) override {
        return real_.Lookup(folder, name, kind);
    }
    // Calls that the real file system makes on itself do not come back through this object, so an
    // override sees only what its user calls directly.
    FsResult RenameNoReplace(const Folder& folder, const QByteArray& from,
                             const QByteArray& to) override {
        return real_.RenameNoReplace(folder, from, to);
    }
    FsResult Link(const Folder& folder, const QByteArray& from, const QByteArray& to) override {
        return real_.Link(folder, from, to);
    }
    FsResult Unlink(const Folder& folder, const QByteArray& name) override {
        return real_.Unlink(folder, name);
    }
    FsResult Rename(const Folder& folder, const QByteArray& from, const QByteArray& to) override {
        return real_.Rename(folder, from, to);
    }
    // Returns the traits themselves with no FsResult, so an override can change what a folder
    // seems to support but cannot report an error.
    FolderTraits TraitsOf(const Folder& folder) override { return real_.TraitsOf(folder); }
    FsResult PathOf(const Folder& folder, QByteArray* path) override {
        return real_.PathOf(folder, path);
    }
    FsResult IdentityOf(const Folder& folder, FolderIdentity* identity) override {
        return real_.IdentityOf(folder, identity);
    }

    FsResult MakeFolder(const Folder& folder, const QByteArray& name) override {
        return real_.MakeFolder(folder, name);
    }
    FsResult MakeFile(const Folder& folder, const QByteArray& name) override {
        return real_.MakeFile(folder, name);
    }
    FsResult RemoveFolder(const Folder& folder, const QByteArray& name) override {
        return real_.RemoveFolder(folder, name);
    }
    FsResult IdentityOfEntry(const Folder& folder, const QByteArray& name,
                             FolderIdentity* identity) override {
        return real_.IdentityOfEntry(folder, name, identity);
    }

    FsResult OpenFolderNoFollow(const QByteArray& path, Folder* folder) override {
        return real_.OpenFolderNoFollow(path, folder);
    }
    FsResult StatusOfEntry(const Folder& folder, const QByteArray& name,
                           EntryStatus* status) override {
        return real_.StatusOfEntry(folder, name, status);
    }

  protected:
    // Bound to the object that SystemFileSystem() returns and not owned here. Protected, so that a
    // derived class can reach the real operation without passing through its own overrides.
    FileSystem& real_ = SystemFileSystem();
};
