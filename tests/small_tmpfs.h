// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A small tmpfs of a test's own, to fill up: unmounted when it goes; mounted() is false
// where mounting is not permitted, and the test then skips.

#include <errno.h>
#include <string.h>
#include <sys/mount.h>

#include <QFile>
#include <QTemporaryDir>

class SmallTmpfs {
  public:
    explicit SmallTmpfs(const char* size = "64k") {
        if (!folder_.isValid()) return;
        const QByteArray path = QFile::encodeName(folder_.path());
        const QByteArray options = QByteArray("size=") + size;
        if (::mount("tmpfs", path.constData(), "tmpfs", 0, options.constData()) == 0)
            mounted_ = true;
        else
            error_ = QString::fromLocal8Bit(::strerror(errno));
    }
    ~SmallTmpfs() {
        if (mounted_) ::umount2(QFile::encodeName(folder_.path()).constData(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    const QString& error() const { return error_; }
    QString path() const { return folder_.path(); }

  private:
    QTemporaryDir folder_;
    bool mounted_ = false;
    QString error_;
};
