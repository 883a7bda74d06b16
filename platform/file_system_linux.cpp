#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include <QFile>

namespace {

constexpr long kFuseMagic = 0x65735546;

class PosixFolder : public FolderHandle {
  public:
    explicit PosixFolder(int fd) : fd_(fd) {}
    ~PosixFolder() override { ::close(fd_); }
    PosixFolder(const PosixFolder&) = delete;
    PosixFolder& operator=(const PosixFolder&) = delete;

    int fd() const { return fd_; }

  private:
    int fd_;
};

int FdOf(const Folder& folder) {
    return static_cast<const PosixFolder&>(*folder).fd();
}

FsResult FromErrno(int error) {
    FsResult result;
    switch (error) {
        case ENOENT:
            result.status = FsStatus::NotFound;
            break;
        case EEXIST:
        case ENOTEMPTY:
            result.status = FsStatus::Exists;
            break;
        case ENOTDIR:
        case ELOOP:
            result.status = FsStatus::NotFolder;
            break;
        default:
            result.status = FsStatus::Failed;
            break;
    }
    result.message = QString::fromLocal8Bit(::strerror(error));
    return result;
}

FsResult OpenedFolder(int fd, Folder* folder) {
    if (fd < 0) return FromErrno(errno);
    *folder = std::make_shared<PosixFolder>(fd);
    return {};
}

class PosixFileSystem : public FileSystem {
  public:
    FsResult OpenFolder(const QByteArray& path, Folder* folder) override {
        return OpenedFolder(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), folder);
    }

    FsResult OpenSubfolder(const Folder& parent, const QByteArray& name, bool followLink,
                           Folder* folder) override {
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
        return OpenedFolder(::openat(FdOf(parent), name.constData(), flags), folder);
    }

    FsResult ListNames(const Folder& folder, QList<QByteArray>* names) override {
        // A fresh open file description, so that reading never moves the offset of
        // the folder's own descriptor and every listing starts at the beginning.
        const int fd = ::openat(FdOf(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return FromErrno(errno);
        DIR* dir = ::fdopendir(fd);
        if (dir == nullptr) {
            const int error = errno;
            ::close(fd);
            return FromErrno(error);
        }
        names->clear();
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (entry == nullptr) break;
            const char* name = entry->d_name;
            if (::strcmp(name, ".") == 0 || ::strcmp(name, "..") == 0) continue;
            names->append(QByteArray(name));
        }
        const int error = errno;
        ::closedir(dir);
        if (error != 0) return FromErrno(error);
        return {};
    }

    FsResult Lookup(const Folder& folder, const QByteArray& name, EntryKind* kind) override {
        struct stat info;
        if (::fstatat(FdOf(folder), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            return FromErrno(errno);
        }
        if (S_ISDIR(info.st_mode)) {
            *kind = EntryKind::Folder;
        } else if (S_ISLNK(info.st_mode) &&
                   ::fstatat(FdOf(folder), name.constData(), &info, 0) == 0 &&
                   S_ISDIR(info.st_mode)) {
            *kind = EntryKind::LinkToFolder;
        } else {
            *kind = EntryKind::Other;
        }
        return {};
    }

    FsResult RenameNoReplace(const Folder& folder, const QByteArray& from,
                             const QByteArray& to) override {
        const int fd = FdOf(folder);
        if (::renameat2(fd, from.constData(), fd, to.constData(), RENAME_NOREPLACE) == 0) return {};
        const int error = errno;
        FsResult result = FromErrno(error);
        // FUSE file systems among others answer the flag with EINVAL.
        if (error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP) {
            result.status = FsStatus::NotSupported;
        }
        return result;
    }

    FsResult Rename(const Folder& folder, const QByteArray& from, const QByteArray& to) override {
        const int fd = FdOf(folder);
        if (::renameat(fd, from.constData(), fd, to.constData()) == 0) return {};
        return FromErrno(errno);
    }

    bool RenamesAreFaithful(const Folder& folder) override {
        // File system types whose kernel drivers rename for real.
        static const unsigned long kFaithful[] = {
            0xEF53,      // ext2, ext3, ext4
            0x58465342,  // xfs
            0x9123683E,  // btrfs
            0x01021994,  // tmpfs
            0xF2F52010,  // f2fs
            0x794C7630,  // overlayfs
        };
        struct statfs fileSystem;
        if (::fstatfs(FdOf(folder), &fileSystem) != 0) return false;
        for (const unsigned long type : kFaithful) {
            if (static_cast<unsigned long>(fileSystem.f_type) == type) return true;
        }
        return false;
    }

    bool LosesRenamedFolderContents(const Folder& folder) override {
        struct statfs fileSystem;
        struct stat info;
        const int fd = FdOf(folder);
        if (::fstatfs(fd, &fileSystem) != 0 || fileSystem.f_type != kFuseMagic ||
            ::fstat(fd, &info) != 0) {
            return false;
        }
        // The driver of a FUSE mount is named in its file system type, "fuse.<name>",
        // on the mount's line of the mount table.
        const QByteArray device =
            QByteArray::number(major(info.st_dev)) + ':' + QByteArray::number(minor(info.st_dev));
        QFile mounts(QStringLiteral("/proc/self/mountinfo"));
        if (!mounts.open(QIODevice::ReadOnly)) return false;
        for (QByteArray line = mounts.readLine(); !line.isEmpty(); line = mounts.readLine()) {
            const QList<QByteArray> fields = line.trimmed().split(' ');
            const qsizetype separator = fields.indexOf("-");
            if (fields.size() > 2 && fields.at(2) == device && separator > 0 &&
                separator + 1 < fields.size()) {
                return fields.at(separator + 1) == "fuse.fusefat";
            }
        }
        return false;
    }
};

}  // namespace

FileSystem& SystemFileSystem() {
    static PosixFileSystem fileSystem;
    return fileSystem;
}
