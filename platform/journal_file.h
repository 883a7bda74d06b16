#pragma once

#include <memory>

#include <QByteArray>

#include "platform/file_system.h"

// A file that records are appended to and forced to the disk on request, locked
// against other processes for as long as it is open.
class JournalFile {
  public:
    virtual ~JournalFile() = default;

    // Writes Bytes at the end of the file, all of them: once it returns, the bytes
    // outlive the process (not a power cut). After a crash the file may end in zeros.
    virtual FsResult Append(const QByteArray& bytes) = 0;

    // Forces what was appended to the disk, so that it outlives a power cut; waits for a
    // SyncInBackground under way first.
    virtual FsResult Sync() = 0;

    // As Sync, on a thread of the file's own, and returns at once: the renames go on
    // while the disk catches up. Returns the failure of an earlier one, if it failed.
    virtual FsResult SyncInBackground() = 0;
};

// Creates the file at Path (which must not exist) and locks it; its name in its folder
// is forced to the disk with its first Sync. Fails with Exists when Path is taken.
FsResult CreateJournalFile(const QByteArray& path, std::unique_ptr<JournalFile>* file);

// Opens the existing file at Path to append to it after its first Keep bytes, cutting
// off the rest, and locks it. Fails with NotFound when there is no such file, and with
// Exists when another JournalFile holds its lock.
FsResult OpenJournalFile(const QByteArray& path, qint64 keep, std::unique_ptr<JournalFile>* file);

// True when a process holds the lock of the file at Path through an open JournalFile,
// this process included; false when it is free or cannot be opened.
bool IsJournalFileLocked(const QByteArray& path);
