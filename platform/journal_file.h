#pragma once

#include <memory>

#include <QByteArray>

#include "platform/file_system.h"

// A file that records are appended to and forced to the disk on request, locked
// against other processes for as long as it is open.
class JournalFile {
  public:
    virtual ~JournalFile() = default;

    // Writes Bytes at the end of the file, all of them, in one request to the system
    // where it takes them: once it returns, the bytes outlive the process.
    virtual FsResult Append(const QByteArray& bytes) = 0;

    // Forces what was appended to the disk, so that it outlives a power cut.
    virtual FsResult Sync() = 0;
};

// Creates the file at Path (which must not exist), locks it and makes its name durable
// in its folder. Fails with Exists when Path is taken.
FsResult CreateJournalFile(const QByteArray& path, std::unique_ptr<JournalFile>* file);

// True when a process holds the lock of the file at Path through an open JournalFile,
// this process included; false when it is free or cannot be opened.
bool IsJournalFileLocked(const QByteArray& path);
