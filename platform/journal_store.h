// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where journals are kept: files that records are appended to and forced to the disk,
// in one folder. Abstract so that tests can keep journals in memory and make the disk
// fill up, a sync fail or a file turn unreadable when they choose.

#include <memory>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/file_system.h"

// A file that records are appended to and forced to the disk on request, locked
// against other processes for as long as it is open. While it is open, and after a
// crash, the records may be followed by zeros: space taken ahead of them.
class JournalFile {
  public:
    virtual ~JournalFile() = default;

    // Writes Bytes at the end of the file, all of them or none: once it returns, the
    // bytes outlive the process (not a power cut). Fails with the system's text when they
    // cannot be written (the disk is full), the file then ending after the records
    // written before.
    [[nodiscard]] virtual FsResult Append(const QByteArray& bytes) = 0;

    // Forces what was appended to the disk, so that it outlives a power cut; waits for a
    // SyncInBackground under way first, and returns its failure when it failed.
    [[nodiscard]] virtual FsResult Sync() = 0;

    // As Sync, on a thread of the file's own, and returns at once: the renames go on
    // while the disk catches up. Returns the failure of an earlier one, if it failed; a
    // failure is returned once, by this or by Sync.
    [[nodiscard]] virtual FsResult SyncInBackground() = 0;
};

// The files and the folder of the journals. Paths are absolute.
class JournalStore {
  public:
    virtual ~JournalStore() = default;

    // Creates the file at Path (which must not exist) and locks it; its name in its
    // folder is forced to the disk with its first Sync. Fails with Exists when Path is
    // taken.
    [[nodiscard]] virtual FsResult Create(const QString& path,
                                          std::unique_ptr<JournalFile>* file) = 0;

    // Opens the existing file at Path to append to it after its first Keep bytes,
    // cutting off the rest, and locks it. Fails with NotFound when there is no such file,
    // and with Exists when another JournalFile holds its lock.
    [[nodiscard]] virtual FsResult OpenToAppend(const QString& path, qint64 keep,
                                                std::unique_ptr<JournalFile>* file) = 0;

    // Stores in *names the names of the files in Folder, folders left out, in no
    // particular order. Fails with NotFound when there is no such folder.
    [[nodiscard]] virtual FsResult List(const QString& folder, QStringList* names) = 0;

    // True when a JournalFile of any process, this one included, holds the lock of the
    // file at Path; false when it is free or cannot be opened.
    virtual bool IsLocked(const QString& path) = 0;

    // Removes the file at Path.
    [[nodiscard]] virtual FsResult Remove(const QString& path) = 0;

    // Makes the folder at Path and those above it that are missing; succeeds when it is
    // there already.
    [[nodiscard]] virtual FsResult MakeFolder(const QString& path) = 0;

    // Stores in *content the whole file at Path.
    [[nodiscard]] virtual FsResult Read(const QString& path, QByteArray* content) = 0;

    // Stores in *content at most Length bytes of the file at Path from Offset, fewer at
    // its end; a negative Offset counts from the end (the last -Offset bytes, or all of a
    // shorter file). *Content keeps its memory for the next call where it can.
    [[nodiscard]] virtual FsResult ReadPart(const QString& path, qint64 offset, qint64 length,
                                            QByteArray* content) = 0;
};

// The journal files on this system's disks. Lives for the whole program.
JournalStore& SystemJournalStore();
