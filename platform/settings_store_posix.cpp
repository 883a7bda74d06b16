// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/settings_store.h"

#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/file_ownership.h"

namespace {

StoreResult Failed(StoreStatus status, const QString& reason) {
    return StoreResult{status, reason};
}

// Keeps no state between calls: each method asks the disk anew, so a file changed by another
// program is seen at the next call.
class PosixSettingsStore : public SettingsStore {
  public:
    bool IsFile(const QString& path) override {
        return !path.isEmpty() && QFileInfo(path).isFile();
    }

    StoreResult ReadFile(const QString& path, QByteArray* content) override {
        // Cleared first, so that a failed read does not leave the caller with older content.
        content->clear();
        const QFileInfo info(path);
        // QFileInfo follows links, so a link whose target is gone counts as missing.
        if (path.isEmpty() || !info.exists()) return Failed(StoreStatus::Missing, {});
        if (!info.isFile())
            return Failed(StoreStatus::NotFile, QStringLiteral("not a regular file"));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return Failed(StoreStatus::Failed, file.errorString());
        *content = file.readAll();
        // readAll returns what it got even after an error, so only error() tells a whole file from
        // a part, and the part is thrown away.
        if (file.error() != QFileDevice::NoError) {
            content->clear();
            return Failed(StoreStatus::Failed, file.errorString());
        }
        return {};
    }

    StoreResult WriteFile(const QString& path, const QByteArray& content) override {
        if (path.isEmpty()) return Failed(StoreStatus::Failed, QStringLiteral("no file name"));
        // Stays empty when there is no file yet; then no owner or permission bits are applied.
        std::optional<FileOwnership> ownership;
        const QFileInfo info(path);
        if (info.exists()) {
            if (!info.isFile()) {
                return Failed(StoreStatus::NotFile, QStringLiteral("not a regular file"));
            }
            ownership = ReadFileOwnership(path);
            if (!ownership) {
                return Failed(StoreStatus::Failed,
                              QStringLiteral("the file's owner cannot be read"));
            }
        }
        // QSaveFile writes a temporary file beside the old one and renames it over it.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return Failed(StoreStatus::Failed, file.errorString());
        // The new file takes the old one's owner and permission bits before it takes its
        // place; where they cannot be kept, the old file stays.
        if (ownership) {
            const QString reason = ApplyFileOwnership(file.handle(), *ownership);
            if (!reason.isEmpty()) {
                file.cancelWriting();
                return Failed(StoreStatus::Failed, reason);
            }
        }
        // A short write, as on a full disk, must not reach commit.
        if (file.write(content) != content.size()) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return Failed(StoreStatus::Failed, reason);
        }
        // The path keeps its old content until commit succeeds; a QSaveFile destroyed without it
        // discards the temporary file.
        if (!file.commit()) return Failed(StoreStatus::Failed, file.errorString());
        return {};
    }

    StoreResult MakeFolders(const QString& path) override {
        // mkpath also succeeds when the folder is already there.
        if (path.isEmpty() || !QDir().mkpath(path)) {
            return Failed(StoreStatus::Failed, QStringLiteral("the folder cannot be made"));
        }
        return {};
    }
};

}  // namespace

SettingsStore& SystemSettingsStore() {
    // Built at the first call; the reference stays good until the program ends.
    static PosixSettingsStore store;
    return store;
}
