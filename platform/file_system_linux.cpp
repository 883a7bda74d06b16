// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <linux/openat2.h>
#include <sys/syscall.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <QFile>

#include "platform/fuse_drivers.h"

namespace {

constexpr long kFuseMagic = 0x65735546;

// The error the system gives to any change of a name in the open folder Fd, as a rename
// meets it: a read-only mount (ReadOnly, the mount's flag or its file system's) before
// anything else, then the folder's permissions for this process's effective ids, as the
// kernel itself checks them (root passes, but not an immutable folder). 0 where a change
// may be made; errors the check alone gives are left to the rename to meet.
int ChangeRefused(int fd, bool readOnly) {
    if (readOnly) return EROFS;
    if (::faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) == 0) return 0;
    const int error = errno;
    return error == EACCES || error == EPERM || error == EROFS ? error : 0;
}

// What the file system of a folder says of itself, the same for every folder of one
// mount.
struct MountFacts {
    bool known = false;  // statfs answered
    struct statfs fileSystem {};
};

class PosixFolder : public FolderHandle {
  public:
    // Mount, when given, holds the facts of the mount that holds the folder.
    explicit PosixFolder(int fd, std::shared_ptr<const MountFacts> mount = {})
        : fd_(fd), mount_(std::move(mount)) {}
    ~PosixFolder() override { ::close(fd_); }
    PosixFolder(const PosixFolder&) = delete;
    PosixFolder& operator=(const PosixFolder&) = delete;

    int fd() const { return fd_; }

    // The facts of the folder's mount: those it was opened with, or asked of the system at
    // the first call. Several threads may ask at once.
    std::shared_ptr<const MountFacts> Mount() const {
        const std::lock_guard<std::mutex> lock(mountMutex_);
        if (!mount_) {
            auto facts = std::make_shared<MountFacts>();
            facts->known = ::fstatfs(fd_, &facts->fileSystem) == 0;
            mount_ = std::move(facts);
        }
        return mount_;
    }

    // Whether the descriptor may have moved on from the start of the folder's entries.
    bool read = false;

  private:
    int fd_;
    mutable std::mutex mountMutex_;
    mutable std::shared_ptr<const MountFacts> mount_;
};

const PosixFolder& PosixOf(const Folder& folder) {
    return static_cast<const PosixFolder&>(*folder);
}

int FdOf(const Folder& folder) {
    return PosixOf(folder).fd();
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

FsResult OpenedFolder(int fd, Folder* folder, std::shared_ptr<const MountFacts> mount = {}) {
    if (fd < 0) return FromErrno(errno);
    *folder = std::make_shared<PosixFolder>(fd, std::move(mount));
    return {};
}

// Opens the subfolder Name of the folder Parent as openat(2) does with Flags, and says
// whether it lies on Parent's mount: opened so that the open fails where Name is a mount
// point, and opened again without that where it does. False where the system cannot tell.
int OpenOnSameMount(int parent, const char* name, int flags, bool* sameMount) {
    static std::atomic<bool> unsupported = false;
    *sameMount = false;
    if (!unsupported.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = static_cast<std::uint64_t>(flags);
        how.resolve = RESOLVE_NO_XDEV;
        const long fd = ::syscall(SYS_openat2, parent, name, &how, sizeof how);
        if (fd >= 0) {
            *sameMount = true;
            return static_cast<int>(fd);
        }
        // A kernel or a sandbox without openat2, or one that refuses its arguments.
        if (errno == ENOSYS || errno == EPERM || errno == EINVAL || errno == E2BIG)
            unsupported = true;
        else if (errno != EXDEV)
            return -1;
    }
    return ::openat(parent, name, flags);
}

EntryKind KindOfMode(mode_t mode) {
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISLNK(mode)) return EntryKind::Link;
    if (S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode))
        return EntryKind::Device;
    return EntryKind::File;
}

// What the entry Name of the folder Fd is: from the type the enumeration reports where
// it reports one, else from lstat; a link is told apart by what it leads to.
EntryKind KindOf(int fd, const char* name, unsigned char type) {
    EntryKind kind = EntryKind::File;
    switch (type) {
        case DT_DIR:
            return EntryKind::Folder;
        case DT_REG:
            return EntryKind::File;
        case DT_CHR:
        case DT_BLK:
        case DT_FIFO:
        case DT_SOCK:
            return EntryKind::Device;
        case DT_LNK:
            kind = EntryKind::Link;
            break;
        default: {
            struct stat info;
            if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::File;
            kind = KindOfMode(info.st_mode);
            break;
        }
    }
    struct stat target;
    if (kind == EntryKind::Link && ::fstatat(fd, name, &target, 0) == 0 && S_ISDIR(target.st_mode))
        return EntryKind::LinkToFolder;
    return kind;
}

// A field of the mount table, its escapes ("\040" for a space) undone.
QByteArray MountField(const QByteArray& field) {
    QByteArray text;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                text.append(static_cast<char>(code));
                i += 3;
                continue;
            }
        }
        text.append(field[i]);
    }
    return text;
}

// The mount that holds Fd as the mount table gives it; empty fields when it cannot tell.
FuseMount MountOf(int fd) {
    struct stat info;
    if (::fstat(fd, &info) != 0) return {};
    const QByteArray device =
        QByteArray::number(major(info.st_dev)) + ':' + QByteArray::number(minor(info.st_dev));
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly)) return {};
    for (QByteArray line = mounts.readLine(); !line.isEmpty(); line = mounts.readLine()) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        const qsizetype separator = fields.indexOf("-");
        if (fields.size() > 4 && fields.at(2) == device && separator > 0 &&
            separator + 2 < fields.size()) {
            return {fields.at(separator + 1), MountField(fields.at(separator + 2)),
                    MountField(fields.at(4))};
        }
    }
    return {};
}

class PosixFileSystem : public FileSystem {
  public:
    FsResult OpenFolder(const QByteArray& path, Folder* folder) override {
        return OpenedFolder(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), folder);
    }

    FsResult PathOf(const Folder& folder, QByteArray* path) override {
        // The kernel keeps the path of every open descriptor as it is now.
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(FdOf(folder));
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(link.constData(), buffer, sizeof buffer);
        if (length < 0) return FromErrno(errno);
        if (static_cast<std::size_t>(length) == sizeof buffer) return FromErrno(ENAMETOOLONG);
        QByteArray resolved(buffer, length);
        if (!resolved.startsWith('/') || resolved.endsWith(" (deleted)")) return FromErrno(ENOENT);
        *path = std::move(resolved);
        return {};
    }

    FsResult IdentityOf(const Folder& folder, FolderIdentity* identity) override {
        struct stat status {};
        if (::fstat(FdOf(folder), &status) != 0) return FromErrno(errno);
        *identity = {static_cast<quint64>(status.st_dev), static_cast<quint64>(status.st_ino)};
        return {};
    }

    FsResult OpenFolderNoFollow(const QByteArray& path, Folder* folder) override {
        if (!path.startsWith('/')) return FromErrno(EINVAL);
        // One component at a time from the root, each refused when it is a link.
        int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return FromErrno(errno);
        for (const QByteArray& name : path.split('/')) {
            if (name.isEmpty() || name == ".") continue;
            if (name == "..") {
                ::close(fd);
                return FromErrno(EINVAL);
            }
            const int next =
                ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
            const int error = errno;
            ::close(fd);
            if (next < 0) return FromErrno(error);
            fd = next;
        }
        return OpenedFolder(fd, folder);
    }

    FsResult OpenSubfolder(const Folder& parent, const QByteArray& name, Folder* folder) override {
        // A subfolder on its folder's mount shares the facts of the mount, asked of the
        // system once for all the folders of a tree rather than once for each.
        bool sameMount = false;
        const int fd = OpenOnSameMount(FdOf(parent), name.constData(),
                                       O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW, &sameMount);
        return OpenedFolder(fd, folder, sameMount ? PosixOf(parent).Mount() : nullptr);
    }

    FsResult ListEntries(const Folder& folder, std::vector<RawEntry>* entries) override {
        // Read straight from the folder's own descriptor, from its beginning each time,
        // into one buffer kept for the thread: no stream to open and close for each of
        // the thousands of folders of a library.
        auto& posix = static_cast<PosixFolder&>(*folder);
        const int fd = posix.fd();
        if (posix.read && ::lseek(fd, 0, SEEK_SET) != 0) return FromErrno(errno);
        posix.read = true;
        thread_local std::vector<char> buffer(64 * 1024);
        entries->clear();
        for (;;) {
            const ssize_t read = ::getdents64(fd, buffer.data(), buffer.size());
            if (read < 0) return FromErrno(errno);
            if (read == 0) return {};
            for (ssize_t at = 0; at < read;) {
                const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                    continue;
                entries->push_back({QByteArray(name), KindOf(fd, name, entry->d_type)});
            }
        }
    }

    FsResult Lookup(const Folder& folder, const QByteArray& name, EntryKind* kind) override {
        struct stat info;
        if (::fstatat(FdOf(folder), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            return FromErrno(errno);
        }
        *kind = KindOfMode(info.st_mode);
        if (*kind == EntryKind::Link && ::fstatat(FdOf(folder), name.constData(), &info, 0) == 0 &&
            S_ISDIR(info.st_mode)) {
            *kind = EntryKind::LinkToFolder;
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

    FsResult Link(const Folder& folder, const QByteArray& from, const QByteArray& to) override {
        const int fd = FdOf(folder);
        if (::linkat(fd, from.constData(), fd, to.constData(), 0) == 0) return {};
        const int error = errno;
        FsResult result = FromErrno(error);
        if (error == EPERM || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP ||
            error == EMLINK || error == EXDEV) {
            result.status = FsStatus::NotSupported;
        }
        return result;
    }

    FsResult Unlink(const Folder& folder, const QByteArray& name) override {
        if (::unlinkat(FdOf(folder), name.constData(), 0) == 0) return {};
        return FromErrno(errno);
    }

    FsResult Rename(const Folder& folder, const QByteArray& from, const QByteArray& to) override {
        const int fd = FdOf(folder);
        if (::renameat(fd, from.constData(), fd, to.constData()) == 0) return {};
        return FromErrno(errno);
    }

    FsResult MakeFolder(const Folder& folder, const QByteArray& name) override {
        if (::mkdirat(FdOf(folder), name.constData(), 0777) == 0) return {};
        return FromErrno(errno);
    }

    FsResult MakeFile(const Folder& folder, const QByteArray& name) override {
        const int fd = ::openat(FdOf(folder), name.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return FromErrno(errno);
        ::close(fd);
        return {};
    }

    FsResult RemoveFolder(const Folder& folder, const QByteArray& name) override {
        if (::unlinkat(FdOf(folder), name.constData(), AT_REMOVEDIR) == 0) return {};
        return FromErrno(errno);
    }

    FsResult IdentityOfEntry(const Folder& folder, const QByteArray& name,
                             FolderIdentity* identity) override {
        struct stat status {};
        if (::fstatat(FdOf(folder), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return FromErrno(errno);
        *identity = {static_cast<quint64>(status.st_dev), static_cast<quint64>(status.st_ino)};
        return {};
    }

    FsResult StatusOfEntry(const Folder& folder, const QByteArray& name,
                           EntryStatus* entry) override {
        struct stat status {};
        if (::fstatat(FdOf(folder), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return FromErrno(errno);
        entry->identity = {static_cast<quint64>(status.st_dev),
                           static_cast<quint64>(status.st_ino)};
        entry->kind = KindOfMode(status.st_mode);
        entry->links = static_cast<quint64>(status.st_nlink);
        entry->size = static_cast<qint64>(status.st_size);
        return {};
    }

    // Every call works on descriptors of its own; the one table shared, of FUSE drivers,
    // has a lock.
    bool AllowsConcurrentCalls() const override { return true; }

    FolderTraits TraitsOf(const Folder& folder) override {
        // File system types whose kernel drivers rename for real.
        static const unsigned long kFaithful[] = {
            0xEF53,      // ext2, ext3, ext4
            0x58465342,  // xfs
            0x9123683E,  // btrfs
            0x01021994,  // tmpfs
            0xF2F52010,  // f2fs
            0x794C7630,  // overlayfs
        };
        FolderTraits traits;
        const std::shared_ptr<const MountFacts> mount = PosixOf(folder).Mount();
        if (!mount->known) {
            traits.losesFolderContents = true;
            traits.changeRefused = ChangeRefused(FdOf(folder), false);
            return traits;
        }
        const struct statfs& fileSystem = mount->fileSystem;
        traits.changeRefused = ChangeRefused(FdOf(folder), (fileSystem.f_flags & ST_RDONLY) != 0);
        if (fileSystem.f_namelen > 0) traits.maxNameLength = static_cast<int>(fileSystem.f_namelen);
        const auto type = static_cast<unsigned long>(fileSystem.f_type);
        for (const unsigned long faithful : kFaithful) {
            if (type == faithful) traits.faithful = true;
        }
        // The kernel's FAT and exFAT drivers find names ignoring case.
        if (type == 0x4d44 || type == 0x2011BAB0) traits.ignoresCase = true;
        if (type == kFuseMagic) {
            const FuseDriverFaults faults = FaultsOfFuseDriver(MountOf(FdOf(folder)));
            traits.ignoresCase = faults.ignoresCase;
            traits.losesFolderContents = faults.losesFolderContents;
            traits.caseOnlyFileRenamesInTwoSteps = faults.damagesCaseOnlyFileRenames;
            traits.refusal = faults.refusal;
        }
        return traits;
    }
};

}  // namespace

FileSystem& SystemFileSystem() {
    static PosixFileSystem fileSystem;
    return fileSystem;
}
