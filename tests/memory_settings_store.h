// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A settings store held in memory: files with their content, mode and owner, folders,
// and entries of other kinds (a pipe, a device). A write needs its parent folder, as on
// disk, and keeps the old file's mode and owner. Paths are compared as clean text.

#include <QDir>
#include <QMap>
#include <QSet>

#include "platform/file_ownership.h"
#include "platform/settings_store.h"

class MemorySettingsStore : public SettingsStore {
  public:
    struct File {
        QByteArray content;
        FileOwnership ownership{0644, 1000, 1000};
    };

    QMap<QString, File> files;
    QSet<QString> folders{QStringLiteral("/")};
    QSet<QString> others;

    // Puts a file at Path with Content, making the folders above it.
    void Add(const QString& path, const QByteArray& content) {
        const QString clean = QDir::cleanPath(path);
        (void)MakeFolders(Parent(clean));
        files[clean].content = content;
    }
    // The content of the file at Path, or "<missing>".
    QByteArray Content(const QString& path) const {
        const auto file = files.constFind(QDir::cleanPath(path));
        return file == files.constEnd() ? QByteArray("<missing>") : file->content;
    }

    bool IsFile(const QString& path) override {
        return !path.isEmpty() && files.contains(QDir::cleanPath(path));
    }

    StoreResult ReadFile(const QString& path, QByteArray* content) override {
        content->clear();
        const QString clean = QDir::cleanPath(path);
        if (files.contains(clean)) {
            *content = files.value(clean).content;
            return {};
        }
        if (folders.contains(clean) || others.contains(clean)) {
            return {StoreStatus::NotFile, QStringLiteral("not a regular file")};
        }
        return {StoreStatus::Missing, {}};
    }

    StoreResult WriteFile(const QString& path, const QByteArray& content) override {
        const QString clean = QDir::cleanPath(path);
        if (folders.contains(clean) || others.contains(clean)) {
            return {StoreStatus::NotFile, QStringLiteral("not a regular file")};
        }
        const StoreResult parent = FolderAt(Parent(clean));
        if (!parent.ok()) return parent;
        files[clean].content = content;
        return {};
    }

    StoreResult MakeFolders(const QString& path) override {
        const QString clean = QDir::cleanPath(path);
        if (clean.isEmpty()) return {StoreStatus::Failed, QStringLiteral("no folder name")};
        if (folders.contains(clean)) return {};
        if (files.contains(clean) || others.contains(clean)) {
            return {StoreStatus::Failed, QStringLiteral("File exists")};
        }
        const StoreResult above = MakeFolders(Parent(clean));
        if (!above.ok()) return above;
        folders.insert(clean);
        return {};
    }

  private:
    static QString Parent(const QString& clean) {
        const qsizetype slash = clean.lastIndexOf(u'/');
        return slash <= 0 ? QStringLiteral("/") : clean.left(slash);
    }
    StoreResult FolderAt(const QString& clean) const {
        if (folders.contains(clean)) return {};
        if (files.contains(clean) || others.contains(clean)) {
            return {StoreStatus::Failed, QStringLiteral("Not a directory")};
        }
        return {StoreStatus::Failed, QStringLiteral("No such file or directory")};
    }
};
