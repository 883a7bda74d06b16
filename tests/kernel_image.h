// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An image of a file system with a kernel driver (ext4, xfs, btrfs) on a loop device,
// mounted in a temporary folder; unmounted and detached when it goes. Without root, the
// tools or the driver, mounted() is false and skipReason() says why.

#include <errno.h>
#include <string.h>
#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

class KernelImage {
  public:
    // Type is the file system's name as mount(2) takes it.
    explicit KernelImage(const char* type) : type_(type) { skipReason_ = Mount(); }
    ~KernelImage() {
        if (mounted_ && ::umount2(QFile::encodeName(path()).constData(), 0) != 0)
            ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
        if (!device_.isEmpty()) Run("losetup", {"-d", device_});
    }
    KernelImage(const KernelImage&) = delete;
    KernelImage& operator=(const KernelImage&) = delete;

    bool mounted() const { return mounted_; }
    const QString& skipReason() const { return skipReason_; }
    QString path() const { return folder_.filePath("mounted"); }

  private:
    // Runs Program, its output stored in *Output when there is one; false when it
    // could not run or failed.
    static bool Run(const QString& program, const QStringList& arguments,
                    QString* output = nullptr) {
        QString found = QStandardPaths::findExecutable(program);
        if (found.isEmpty())
            found = QStandardPaths::findExecutable(program, {"/usr/sbin", "/sbin"});
        if (found.isEmpty()) return false;
        QProcess process;
        process.start(found, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            return false;
        if (output != nullptr)
            *output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
        return true;
    }

    // Makes, formats and mounts the image; why it could not, or an empty text.
    QString Mount() {
        if (!folder_.isValid()) return "no temporary folder";
        const QString type = QString::fromLatin1(type_);
        const QString image = folder_.filePath(type + ".img");
        // The smallest size each tool takes, with room to spare; the file is sparse.
        const qint64 size = type == "xfs" ? 320 << 20 : 200 << 20;
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
            return "no room for an image of " + QString::number(size >> 20) + " MB";
        file.close();
        const QStringList format = type == "xfs"    ? QStringList{"-q", "-f", image}
                                   : type == "ext4" ? QStringList{"-q", "-F", image}
                                                    : QStringList{"-q", image};
        if (!Run("mkfs." + type, format)) return "mkfs." + type + " is missing or failed";
        if (!Run("losetup", {"--find", "--show", image}, &device_) || device_.isEmpty())
            return "no loop device can be attached";
        if (!QDir().mkdir(path())) return "no mount point";
        if (::mount(QFile::encodeName(device_).constData(), QFile::encodeName(path()).constData(),
                    type_, 0, nullptr) != 0)
            return type + " cannot be mounted here: " + QString::fromLocal8Bit(::strerror(errno));
        mounted_ = true;
        return {};
    }

    const char* type_;
    QTemporaryDir folder_;
    QString device_;
    bool mounted_ = false;
    QString skipReason_;
};
