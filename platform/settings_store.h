// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the settings file is kept: whole files read and replaced at once, and the
// folders that hold them. Abstract so that tests can keep files in memory and fail a
// read or a write on demand. Paths are absolute, or relative to the working folder.

#include <QByteArray>
#include <QString>

// How an operation on the store ended.
enum class StoreStatus {
    Ok,
    Missing,  // nothing is at the path
    NotFile,  // something other than a regular file (or a link to one) is at the path
    Failed,   // any other error; reason says which
};

struct StoreResult {
    StoreStatus status = StoreStatus::Ok;
    QString reason;  // the system's own text for the error, or what was wrong; empty on success

    bool ok() const { return status == StoreStatus::Ok; }
};

class SettingsStore {
  public:
    virtual ~SettingsStore() = default;

    // True when Path names a regular file, or a link that leads to one.
    virtual bool IsFile(const QString& path) = 0;

    // Stores in *content the whole of the regular file at Path, following links. Fails
    // with Missing when nothing is there, NotFile when something other than a regular
    // file is, and Failed with the reason when the file cannot be read to its end.
    [[nodiscard]] virtual StoreResult ReadFile(const QString& path, QByteArray* content) = 0;

    // Replaces the file at Path by one holding Content, at once: the path holds either
    // the old content or the new, never part of either. The new file keeps the old one's
    // permission bits, owner and group; a missing file is created. Fails with NotFile when
    // something other than a regular file is at Path, and with Failed and the reason when
    // the file cannot be written or would not keep its owner and permission bits; the old
    // file then stays as it was.
    [[nodiscard]] virtual StoreResult WriteFile(const QString& path, const QByteArray& content) = 0;

    // Makes the folder at Path and every missing folder above it. Ok when the folder is
    // there afterwards; Failed when it cannot be made (a file on the way, no write access).
    [[nodiscard]] virtual StoreResult MakeFolders(const QString& path) = 0;
};

// The files of this machine. Lives for the whole program.
SettingsStore& SystemSettingsStore();
