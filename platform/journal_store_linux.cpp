// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/journal_store.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

#include <QFile>

namespace {

FsResult Error(int error) {
    const FsStatus status = error == EEXIST        ? FsStatus::Exists
                            : error == EWOULDBLOCK ? FsStatus::Exists
                            : error == ENOENT      ? FsStatus::NotFound
                            : error == ENOTDIR     ? FsStatus::NotFolder
                                                   : FsStatus::Failed;
    return {status, QString::fromLocal8Bit(strerror(error))};
}

// Whether writes over space the file at Fd already holds (its blocks allocated and
// written, or counted against the free space as a delayed allocation, as ext4 and XFS do
// for a written page) go in place and need no more space. Then a store through a shared
// mapping of such space cannot fault for want of room. That is so on the file systems
// that overwrite in place: ext2, ext3 and ext4, XFS, and tmpfs, whose pages are the
// file's. Not on copy-on-write systems such as btrfs, where every rewrite of a block
// takes a new one, so that a full disk turns a store into the mapping into SIGBUS however
// much was written before; nor on FUSE and network file systems, whose servers may refuse
// the write back later; nor on one not known here.
bool ReservedSpaceTakesWritesInPlace(int fd) {
    static const unsigned long kInPlace[] = {
        0xEF53,      // ext2, ext3, ext4
        0x58465342,  // xfs
        0x01021994,  // tmpfs
    };
    struct statfs fileSystem;
    if (fstatfs(fd, &fileSystem) != 0) return false;
    const auto type = static_cast<unsigned long>(fileSystem.f_type);
    return std::find(std::begin(kInPlace), std::end(kInPlace), type) != std::end(kInPlace);
}

// Appends records at the end of the file, each in the system's page cache once Append
// returns, so that it outlives the process; a disk that is full answers with an error,
// never a signal. Where reserved space takes writes in place, the file is reserved a
// chunk at a time by writing zeros, and the records are copied into a shared mapping of
// the chunk, with no call to the system per record; the zeros after the last record are
// cut off when the file is closed, and remain only after a crash. Elsewhere each record
// is written with pwrite. Syncs can run on a thread of the file's own.
class PosixJournalFile : public JournalFile {
  public:
    // FolderFd, when not -1, is the open folder whose new entry the file is: it is
    // forced to the disk with the first Sync, so that the file's name outlives a power
    // cut as its records do.
    PosixJournalFile(int fd, off_t size, int folderFd = -1)
        : fd_(fd),
          size_(size),
          reserved_(size),
          mapped_(ReservedSpaceTakesWritesInPlace(fd)),
          folderFd_(folderFd) {}
    ~PosixJournalFile() override {
        if (syncer_.joinable()) {
            {
                const std::lock_guard lock(mutex_);
                stopping_ = true;
            }
            wake_.notify_one();
            syncer_.join();
        }
        ReleaseReserved();
        close(fd_);
        if (folderFd_ >= 0) close(folderFd_);
    }
    PosixJournalFile(const PosixJournalFile&) = delete;
    PosixJournalFile& operator=(const PosixJournalFile&) = delete;

    FsResult Append(const QByteArray& bytes) override {
        if (bytes.isEmpty()) return {};
        return mapped_ ? AppendToMap(bytes) : AppendWritten(bytes);
    }

    FsResult Sync() override {
        int folderFd = -1;
        {
            std::unique_lock lock(mutex_);
            done_.wait(lock, [this] { return !requested_ && !syncing_; });
            if (!failed_.ok()) return std::exchange(failed_, {});
            std::swap(folderFd, folderFd_);
        }
        const FsResult result = SyncFile(folderFd);
        const std::lock_guard lock(mutex_);
        KeepFolder(folderFd);
        return result;
    }

    FsResult SyncInBackground() override {
        {
            const std::lock_guard lock(mutex_);
            if (!failed_.ok()) return std::exchange(failed_, {});
            requested_ = true;
            if (!syncer_.joinable()) syncer_ = std::thread([this] { SyncWhenAsked(); });
        }
        wake_.notify_one();
        return {};
    }

  private:
    // What is reserved and mapped at a time: a megabyte holds the records of some ten
    // thousand renames, so its writes of zeros, mmap and madvise are rare.
    static constexpr off_t kChunk = 1 << 20;

    FsResult AppendWritten(const QByteArray& bytes) {
        const char* from = bytes.constData();
        auto left = static_cast<size_t>(bytes.size());
        off_t at = size_;
        while (left > 0) {
            const ssize_t written = pwrite(fd_, from, left, at);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                const int error = written < 0 ? errno : ENOSPC;
                // What part of the bytes went out is cut off again, so that the file
                // ends after a whole record; where that fails, readers leave out a
                // last line cut short.
                if (at != size_ && ftruncate(fd_, size_) != 0) {
                }
                return Error(error);
            }
            from += written;
            at += written;
            left -= static_cast<size_t>(written);
        }
        size_ = at;
        reserved_ = at;
        return {};
    }

    FsResult AppendToMap(const QByteArray& bytes) {
        const auto length = static_cast<off_t>(bytes.size());
        if (map_ == nullptr || size_ + length > reserved_) {
            const FsResult reserved = Reserve(size_ + length);
            if (!reserved.ok()) return reserved;
        }
        memcpy(map_ + (size_ - mapStart_), bytes.constData(), static_cast<size_t>(length));
        size_ += length;
        return {};
    }

    // Writes zeros after what is reserved up to the end of the chunk that holds End, and
    // maps the file from the page of the end of the records to the end of the zeros. On
    // a disk with less room, what could be written is kept when it reaches End. Fails
    // with the system's text when it does not, or the file cannot be mapped; the file
    // then ends after the records.
    FsResult Reserve(off_t end) {
        static const char kZeros[64 * 1024] = {};
        Unmap();
        const off_t chunkEnd = (end + kChunk - 1) / kChunk * kChunk;
        int error = ENOSPC;
        while (reserved_ < chunkEnd) {
            const ssize_t written = pwrite(
                fd_, kZeros, std::min<size_t>(sizeof kZeros, chunkEnd - reserved_), reserved_);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                if (written < 0) error = errno;
                break;
            }
            reserved_ += written;
        }
        if (reserved_ < end) {
            ReleaseReserved();
            return Error(error);
        }
        const off_t page = sysconf(_SC_PAGESIZE);
        const off_t start = size_ / page * page;
        const auto length = static_cast<size_t>(reserved_ - start);
        void* map = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, start);
        if (map == MAP_FAILED) {
            error = errno;
            ReleaseReserved();
            return Error(error);
        }
        map_ = static_cast<char*>(map);
        mapStart_ = start;
        mapLength_ = length;
        // The pages the records will fill are made ready in one call rather than one
        // fault at a time; where the system cannot, the faults come as before.
        madvise(map, length, MADV_POPULATE_WRITE);
        return {};
    }

    void Unmap() {
        if (map_ != nullptr) munmap(map_, mapLength_);
        map_ = nullptr;
    }

    // Cuts off the zeros reserved after the records, so that the file ends after the
    // last whole record.
    void ReleaseReserved() {
        Unmap();
        if (reserved_ == size_) return;
        if (ftruncate(fd_, size_) == 0) reserved_ = size_;
        // Otherwise the zeros stay; readers stop at them.
    }

    // The data of the file to the disk, then the folder's new entry when FolderFd is
    // that folder, which is closed and set to -1 once it is done. Pages written through
    // the mapping are among the file's dirty pages that fdatasync writes on Linux, so no
    // msync is needed: the syncing thread could not make one, as the mapping moves on
    // while it syncs.
    FsResult SyncFile(int& folderFd) {
        if (fdatasync(fd_) != 0) return Error(errno);
        if (folderFd >= 0) {
            if (fsync(folderFd) != 0) return Error(errno);
            close(folderFd);
            folderFd = -1;
        }
        return {};
    }

    // Gives the folder back for the next sync when this one could not force it.
    void KeepFolder(int folderFd) {
        if (folderFd >= 0) folderFd_ = folderFd;
    }

    // The syncing thread: one sync for each request, or for all requests made while
    // one was under way, until the file is closed.
    void SyncWhenAsked() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return requested_ || stopping_; });
            if (!requested_) return;
            requested_ = false;
            syncing_ = true;
            int folderFd = -1;
            std::swap(folderFd, folderFd_);
            lock.unlock();
            const FsResult result = SyncFile(folderFd);
            lock.lock();
            KeepFolder(folderFd);
            syncing_ = false;
            if (!result.ok() && failed_.ok()) failed_ = result;
            done_.notify_all();
        }
    }

    int fd_;
    off_t size_;      // where the next record goes
    off_t reserved_;  // the size of the file: the records, then zeros when mapped_
    const bool mapped_;
    char* map_ = nullptr;  // of the file from mapStart_
    off_t mapStart_ = 0;
    size_t mapLength_ = 0;

    // Shared with the syncing thread.
    std::mutex mutex_;
    std::condition_variable wake_;  // a sync asked for, or the file closing
    std::condition_variable done_;  // a sync done
    int folderFd_;                  // until the first sync has it
    bool requested_ = false;
    bool syncing_ = false;
    bool stopping_ = false;
    FsResult failed_;  // of a sync made in the background, until it is returned
    std::thread syncer_;
};

// Opens Path with Flags and locks it against other journal files.
FsResult OpenLocked(const QByteArray& path, int flags, int* fd) {
    *fd = open(path.constData(), flags | O_CLOEXEC, 0600);
    if (*fd < 0) return Error(errno);
    if (flock(*fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(*fd);
        return Error(error);
    }
    return {};
}

class PosixJournalStore : public JournalStore {
  public:
    FsResult Create(const QString& path, std::unique_ptr<JournalFile>* file) override {
        const QByteArray encoded = QFile::encodeName(path);
        int fd = -1;
        const FsResult opened = OpenLocked(encoded, O_RDWR | O_CREAT | O_EXCL, &fd);
        if (!opened.ok()) return opened;
        // The folder, whose new entry the first Sync forces to the disk.
        const qsizetype slash = encoded.lastIndexOf('/');
        const QByteArray folder = slash < 0 ? QByteArray(".") : encoded.left(slash > 0 ? slash : 1);
        const int folderFd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        *file = std::make_unique<PosixJournalFile>(fd, 0, folderFd);
        return {};
    }

    FsResult OpenToAppend(const QString& path, qint64 keep,
                          std::unique_ptr<JournalFile>* file) override {
        int fd = -1;
        const FsResult opened = OpenLocked(QFile::encodeName(path), O_RDWR, &fd);
        if (!opened.ok()) return opened;
        if (ftruncate(fd, static_cast<off_t>(keep)) != 0) {
            const int error = errno;
            close(fd);
            return Error(error);
        }
        *file = std::make_unique<PosixJournalFile>(fd, static_cast<off_t>(keep));
        return {};
    }

    FsResult List(const QString& folder, QStringList* names) override {
        names->clear();
        const int fd =
            open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return Error(errno);
        DIR* dir = fdopendir(fd);
        if (dir == nullptr) {
            const int error = errno;
            close(fd);
            return Error(error);
        }
        errno = 0;
        while (const dirent* entry = readdir(dir)) {
            bool file = entry->d_type == DT_REG;
            if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
                struct stat status;
                file = fstatat(fd, entry->d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
            }
            if (file) names->append(QFile::decodeName(entry->d_name));
        }
        const int error = errno;
        closedir(dir);
        return error == 0 ? FsResult{} : Error(error);
    }

    bool IsLocked(const QString& path) override {
        const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool locked = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        close(fd);
        return locked;
    }

    FsResult Remove(const QString& path) override {
        return unlink(QFile::encodeName(path).constData()) == 0 ? FsResult{} : Error(errno);
    }

    FsResult MakeFolder(const QString& path) override {
        const QByteArray encoded = QFile::encodeName(path);
        // Each missing folder from the top down; one made by another process meanwhile
        // counts as made.
        for (qsizetype slash = encoded.indexOf('/', 1);; slash = encoded.indexOf('/', slash + 1)) {
            const QByteArray folder = slash < 0 ? encoded : encoded.left(slash);
            if (!folder.isEmpty() && mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
                return Error(errno);
            if (slash < 0) break;
        }
        struct stat status;
        if (stat(encoded.constData(), &status) != 0) return Error(errno);
        return S_ISDIR(status.st_mode) ? FsResult{} : Error(ENOTDIR);
    }

    FsResult Read(const QString& path, QByteArray* content) override {
        return ReadFrom(path, 0, -1, content);
    }

    FsResult ReadPart(const QString& path, qint64 offset, qint64 length,
                      QByteArray* content) override {
        return ReadFrom(path, offset, length, content);
    }

  private:
    // Stores in *Content Length bytes of the file at Path from Offset (counted from the
    // end when negative), fewer at its end; with a negative Length, all the file holds
    // from Offset to its end, which may grow while it is read (a run that writes it goes
    // on).
    static FsResult ReadFrom(const QString& path, qint64 offset, qint64 length,
                             QByteArray* content) {
        content->resize(0);
        const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return Error(errno);
        struct stat status;
        const qint64 size = fstat(fd, &status) == 0 ? status.st_size : 0;
        if (offset < 0) offset = std::max<qint64>(size + offset, 0);
        const bool whole = length < 0;
        content->resize(static_cast<qsizetype>(whole ? size - offset + 4096 : length));
        qsizetype filled = 0;
        for (;;) {
            if (filled == content->size()) {
                if (!whole) break;
                content->resize(content->size() * 2);
            }
            const ssize_t read =
                pread(fd, content->data() + filled, static_cast<size_t>(content->size() - filled),
                      static_cast<off_t>(offset + filled));
            if (read < 0 && errno == EINTR) continue;
            if (read < 0) {
                const int error = errno;
                close(fd);
                content->resize(0);
                return Error(error);
            }
            if (read == 0) break;
            filled += read;
        }
        close(fd);
        content->resize(filled);
        return {};
    }
};

}  // namespace

JournalStore& SystemJournalStore() {
    static PosixJournalStore store;
    return store;
}
