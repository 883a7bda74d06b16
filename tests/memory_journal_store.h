// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Journals kept in memory: a folder of files whose locks are held by the JournalFiles
// open on them. Appends and syncs go through virtual steps that a faulty store
// overrides.

#include <errno.h>
#include <string.h>

#include <QHash>
#include <QSet>

#include "platform/journal_store.h"

// Keeps each file's bytes, lock flag and sync count in one hash keyed by the full path, with
// folders as a separate set of paths. Create and OpenToAppend both end in Open, which takes the
// lock and hands out a handle that holds only a reference to the store and its path. The handle
// passes each call back to the store's protected steps, so an override there affects handles
// already open. The store must outlive its handles, since their destructor reaches into it to
// release the lock.
class MemoryJournalStore : public JournalStore {
  public:
    struct File {
        QByteArray content;
        bool locked = false;
        int syncs = 0;  // Sync and SyncInBackground calls that succeeded
    };

    // The files by path, and the folders made.
    QHash<QString, File> files;
    QSet<QString> folders;

    FsResult Create(const QString& path, std::unique_ptr<JournalFile>* file) override {
        if (files.contains(path) || folders.contains(path)) return Error(EEXIST);
        // MakeFolder must have recorded the parent first; Create makes no folders on the way.
        if (!folders.contains(Parent(path))) return Error(ENOENT);
        files.insert(path, {});
        return Open(path, file);
    }

    FsResult OpenToAppend(const QString& path, qint64 keep,
                          std::unique_ptr<JournalFile>* file) override {
        if (!files.contains(path)) return Error(ENOENT);
        const FsResult opened = Open(path, file);
        // Cuts only once the lock is held, so a file that another handle has open keeps its
        // content.
        if (opened.ok()) files[path].content.truncate(keep);
        return opened;
    }

    FsResult List(const QString& folder, QStringList* names) override {
        names->clear();
        if (!folders.contains(folder)) return Error(ENOENT);
        for (auto file = files.cbegin(); file != files.cend(); ++file) {
            // Takes direct children only: for folder "/j", "/j/a" gives "a", while "/j/k/a" has
            // the parent "/j/k" and is left out. The names come in hash order, which is not
            // sorted.
            if (Parent(file.key()) == folder) names->append(file.key().mid(folder.size() + 1));
        }
        return {};
    }

    bool IsLocked(const QString& path) override {
        // Asks contains first because operator[] would insert an empty file for an unknown path.
        return files.contains(path) && files[path].locked;
    }

    FsResult Remove(const QString& path) override {
        return files.remove(path) ? FsResult{} : Error(ENOENT);
    }

    FsResult MakeFolder(const QString& path) override {
        // Records the folder and its ancestors: "/a/b" adds "/a/b" and "/a", then stops at "/",
        // which is not recorded.
        for (QString folder = path; folder.size() > 1; folder = Parent(folder)) {
            if (files.contains(folder)) return Error(ENOTDIR);
            folders.insert(folder);
        }
        return {};
    }

    FsResult Read(const QString& path, QByteArray* content) override {
        content->clear();
        const FsResult readable = Readable(path);
        if (readable.ok()) *content = files[path].content;
        return readable;
    }

    FsResult ReadPart(const QString& path, qint64 offset, qint64 length,
                      QByteArray* content) override {
        content->clear();
        const FsResult readable = Readable(path);
        if (!readable.ok()) return readable;
        const QByteArray& all = files[path].content;
        // A negative offset counts from the end, stopping at the start: with 10 bytes, -4 becomes
        // 6 and -20 becomes 0.
        if (offset < 0) offset = std::max<qint64>(all.size() + offset, 0);
        *content = all.mid(offset, length);
        return {};
    }

    static FsResult Error(int error) {
        const FsStatus status = error == EEXIST   ? FsStatus::Exists
                                : error == ENOENT ? FsStatus::NotFound
                                                  : FsStatus::Failed;
        return {status, QString::fromLocal8Bit(strerror(error))};
    }

  protected:
    // The steps of a JournalFile on the file at Path.
    virtual FsResult Append(const QString& path, const QByteArray& bytes) {
        files[path].content.append(bytes);
        return {};
    }
    virtual FsResult Sync(const QString& path) {
        ++files[path].syncs;
        return {};
    }
    // Goes through the virtual Sync, so a store that overrides only Sync changes background syncs
    // too.
    virtual FsResult SyncInBackground(const QString& path) { return Sync(path); }
    // Whether the file at Path can be read.
    virtual FsResult Readable(const QString& path) {
        return files.contains(path) ? FsResult{} : Error(ENOENT);
    }

  private:
    class MemoryFile : public JournalFile {
      public:
        MemoryFile(MemoryJournalStore& store, QString path)
            : store_(store), path_(std::move(path)) {}
        ~MemoryFile() override {
            // The file may have been removed while open; without this check operator[] would bring
            // it back empty.
            if (store_.files.contains(path_)) store_.files[path_].locked = false;
        }
        FsResult Append(const QByteArray& bytes) override { return store_.Append(path_, bytes); }
        FsResult Sync() override { return store_.Sync(path_); }
        FsResult SyncInBackground() override { return store_.SyncInBackground(path_); }

      private:
        MemoryJournalStore& store_;
        QString path_;
    };

    FsResult Open(const QString& path, std::unique_ptr<JournalFile>* file) {
        File& entry = files[path];
        // A held lock is reported as Exists, the same status Create gives for a taken path.
        if (entry.locked) return Error(EEXIST);
        entry.locked = true;
        *file = std::make_unique<MemoryFile>(*this, path);
        return {};
    }

    static QString Parent(const QString& path) {
        const qsizetype slash = path.lastIndexOf(u'/');
        return slash <= 0 ? QStringLiteral("/") : path.left(slash);
    }
};
