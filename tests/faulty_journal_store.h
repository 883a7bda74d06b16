// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A journal store in memory that fails when the test says: a disk that fills up at the
// Nth append, syncs that fail (in the background as a real file reports them: once, at
// the next sync asked for), files that cannot be read.

#include "memory_journal_store.h"

class FaultyJournalStore : public MemoryJournalStore {
  public:
    // The append, counted from 1 over every file, from which on the disk is full; 0 for
    // never.
    int fullAtAppend = 0;
    // Whether every sync from now on fails.
    bool failSyncs = false;
    // The files that cannot be read.
    QSet<QString> unreadable;

    int appends = 0;  // made or refused

  protected:
    FsResult Append(const QString& path, const QByteArray& bytes) override {
        ++appends;
        if (fullAtAppend > 0 && appends >= fullAtAppend) return Error(ENOSPC);
        return MemoryJournalStore::Append(path, bytes);
    }
    FsResult Sync(const QString& path) override {
        if (!failed_.ok()) return std::exchange(failed_, {});
        if (failSyncs) return Error(EIO);
        return MemoryJournalStore::Sync(path);
    }
    FsResult SyncInBackground(const QString& path) override {
        if (!failed_.ok()) return std::exchange(failed_, {});
        // Fails on its thread; told at the next sync.
        if (failSyncs) {
            failed_ = Error(EIO);
            return {};
        }
        return MemoryJournalStore::Sync(path);
    }
    FsResult Readable(const QString& path) override {
        if (unreadable.contains(path)) return Error(EACCES);
        return MemoryJournalStore::Readable(path);
    }

  private:
    FsResult failed_;  // of a sync in the background, until told
};
