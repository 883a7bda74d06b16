// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Trees deeper than a process may hold descriptors, built and read by handle, and a lower
// descriptor limit for the test that walks them.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>

// Lowers the number of descriptors this process may hold, for the life of the object.
class DescriptorLimit {
  public:
    explicit DescriptorLimit(rlim_t limit) {
        set_ = ::getrlimit(RLIMIT_NOFILE, &saved_) == 0;
        rlimit lowered = saved_;
        lowered.rlim_cur = limit;
        set_ = set_ && ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() {
        if (set_) ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

    bool set() const { return set_; }

  private:
    rlimit saved_{};
    bool set_ = false;
};

// Below Root, Depth levels: each holds a folder "d" (the next level), an empty folder
// "e" and a file "f"; the last "d" is empty. Built by handle, one level open at a time,
// since the whole path is longer than a system call takes. False when the system refuses.
inline bool MakeDeepTree(const QString& root, int depth) {
    int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth && fd >= 0; ++i) {
        const int file = ::openat(fd, "f", O_CREAT | O_WRONLY, 0644);
        const bool made =
            file >= 0 && ::mkdirat(fd, "e", 0755) == 0 && ::mkdirat(fd, "d", 0755) == 0;
        if (file >= 0) ::close(file);
        const int next = made ? ::openat(fd, "d", O_RDONLY | O_DIRECTORY) : -1;
        ::close(fd);
        fd = next;
    }
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// How many levels of a tree that MakeDeepTree made below Root, from the top, hold the
// names "D", "E" and "F" and none of "d", "e", "f", read by handle down the "D" folders.
inline int UpperCasedLevels(const QString& root, int depth) {
    int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY);
    int levels = 0;
    while (fd >= 0 && levels < depth) {
        struct stat info;
        const auto is = [&](const char* name, mode_t type) {
            return ::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                   (info.st_mode & S_IFMT) == type;
        };
        const auto absent = [&](const char* name) {
            return ::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0;
        };
        if (!is("D", S_IFDIR) || !is("E", S_IFDIR) || !is("F", S_IFREG) || !absent("d") ||
            !absent("e") || !absent("f")) {
            break;
        }
        ++levels;
        const int next = ::openat(fd, "D", O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        ::close(fd);
        fd = next;
    }
    if (fd >= 0) ::close(fd);
    return levels;
}

// Removes the tree at Root, however deep: rm walks by handle.
inline void RemoveDeepTree(const QString& root) {
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), root});
}
