#include "platform/journal_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include <QString>

namespace {

FsResult Error(int error) {
    const FsStatus status = error == EEXIST        ? FsStatus::Exists
                            : error == EWOULDBLOCK ? FsStatus::Exists
                            : error == ENOENT      ? FsStatus::NotFound
                                                   : FsStatus::Failed;
    return {status, QString::fromLocal8Bit(strerror(error))};
}

// Appends through a shared mapping of the file's end: a record is in the system's
// page cache once copied, with no call to the system per record, so it outlives the
// process as a write would. The file grows a chunk at a time; the zeros after the last
// record are cut off when the file is closed, and remain only after a crash.
class PosixJournalFile : public JournalFile {
  public:
    // FolderFd, when not -1, is the open folder whose new entry the file is: it is
    // forced to the disk with the first Sync, so that the file's name outlives a power
    // cut as its records do.
    PosixJournalFile(int fd, off_t size, int folderFd = -1)
        : fd_(fd), size_(size), folderFd_(folderFd) {}
    ~PosixJournalFile() override {
        if (syncer_.joinable()) {
            {
                const std::lock_guard lock(mutex_);
                stopping_ = true;
            }
            wake_.notify_one();
            syncer_.join();
        }
        if (map_ != nullptr) munmap(map_, mapLength_);
        if (ftruncate(fd_, size_) != 0) {
            // The zeros stay; readers stop at them.
        }
        close(fd_);
        if (folderFd_ >= 0) close(folderFd_);
    }
    PosixJournalFile(const PosixJournalFile&) = delete;
    PosixJournalFile& operator=(const PosixJournalFile&) = delete;

    FsResult Append(const QByteArray& bytes) override {
        const auto length = static_cast<off_t>(bytes.size());
        if (map_ == nullptr || size_ + length > mapStart_ + static_cast<off_t>(mapLength_)) {
            const FsResult mapped = MapFrom(size_, length);
            if (!mapped.ok()) return mapped;
        }
        memcpy(static_cast<char*>(map_) + (size_ - mapStart_), bytes.constData(),
               static_cast<size_t>(length));
        size_ += length;
        return {};
    }

    FsResult Sync() override {
        int folderFd = -1;
        {
            std::unique_lock lock(mutex_);
            done_.wait(lock, [this] { return !requested_ && !syncing_; });
            if (!failed_.ok()) return std::exchange(failed_, {});
            std::swap(folderFd, folderFd_);
        }
        FsResult result;
        if (map_ != nullptr && msync(map_, mapLength_, MS_SYNC) != 0) result = Error(errno);
        if (result.ok()) result = SyncFile(folderFd);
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
    static constexpr off_t kChunk = 1 << 20;

    // The data of the file to the disk, then the folder's new entry when FolderFd is
    // that folder, which is closed and set to -1 once it is done. Pages written through
    // the mapping are among the file's data.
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

    // Maps the file from the page that holds Offset, grown to take Length more bytes.
    FsResult MapFrom(off_t offset, off_t length) {
        const off_t page = sysconf(_SC_PAGESIZE);
        const off_t start = offset / page * page;
        const off_t end = start + ((offset - start + length) / kChunk + 1) * kChunk;
        if (map_ != nullptr) {
            munmap(map_, mapLength_);
            map_ = nullptr;
        }
        if (ftruncate(fd_, end) != 0) return Error(errno);
        void* map = mmap(nullptr, static_cast<size_t>(end - start), PROT_READ | PROT_WRITE,
                         MAP_SHARED, fd_, start);
        if (map == MAP_FAILED) return Error(errno);
        map_ = map;
        mapStart_ = start;
        mapLength_ = static_cast<size_t>(end - start);
        // The pages the records will fill are made ready in one call rather than one
        // fault at a time; where the system cannot, the faults come as before.
        const off_t filled = offset - start;
        madvise(static_cast<char*>(map) + filled / page * page,
                mapLength_ - static_cast<size_t>(filled / page * page), MADV_POPULATE_WRITE);
        return {};
    }

    int fd_;
    off_t size_;
    void* map_ = nullptr;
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

}  // namespace

FsResult CreateJournalFile(const QByteArray& path, std::unique_ptr<JournalFile>* file) {
    int fd = -1;
    const FsResult opened = OpenLocked(path, O_RDWR | O_CREAT | O_EXCL, &fd);
    if (!opened.ok()) return opened;
    // The folder, whose new entry the first Sync forces to the disk.
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : path.left(slash > 0 ? slash : 1);
    const int folderFd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    *file = std::make_unique<PosixJournalFile>(fd, 0, folderFd);
    return {};
}

FsResult OpenJournalFile(const QByteArray& path, qint64 keep, std::unique_ptr<JournalFile>* file) {
    int fd = -1;
    const FsResult opened = OpenLocked(path, O_RDWR, &fd);
    if (!opened.ok()) return opened;
    if (ftruncate(fd, static_cast<off_t>(keep)) != 0) {
        const int error = errno;
        close(fd);
        return Error(error);
    }
    *file = std::make_unique<PosixJournalFile>(fd, static_cast<off_t>(keep));
    return {};
}

bool IsJournalFileLocked(const QByteArray& path) {
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool locked = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return locked;
}
