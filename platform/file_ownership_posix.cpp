// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_ownership.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QFile>

std::optional<FileOwnership> ReadFileOwnership(const QString& path) {
    // A null inside the path would end the C string early, and stat would examine a shorter path.
    if (path.isEmpty() || path.contains(QChar(u'\0'))) return std::nullopt;
    struct stat info {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    // The mask drops the file type bits: 0100644 becomes 0644.
    return FileOwnership{static_cast<unsigned>(info.st_mode & 07777),
                         static_cast<unsigned>(info.st_uid), static_cast<unsigned>(info.st_gid)};
}

// Steps already made are not undone: when fchmod fails, the new owner and group remain.
QString ApplyFileOwnership(int handle, const FileOwnership& ownership) {
    struct stat info {};
    if (fstat(handle, &info) != 0) return QString::fromLocal8Bit(std::strerror(errno));
    // With both ids equal, fchown is skipped. When it is needed and fails, the permission bits are
    // left untouched.
    if (info.st_uid != ownership.owner || info.st_gid != ownership.group) {
        if (fchown(handle, ownership.owner, ownership.group) != 0) {
            return QString::fromLocal8Bit(std::strerror(errno));
        }
    }
    // After the owner, which clears the set-id bits.
    if (fchmod(handle, static_cast<mode_t>(ownership.mode)) != 0) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    return QString();
}
