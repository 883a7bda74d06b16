#include "platform/journal_store.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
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

// Appends with pwrite at the end of the records: a record is in the system's page cache
// once written, so it outlives the process, and a disk that is full answers ENOSPC
// rather than a signal. Syncs can run on a thread of the file's own.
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
        close(fd_);
        if (folderFd_ >= 0) close(folderFd_);
    }
    PosixJournalFile(const PosixJournalFile&) = delete;
    PosixJournalFile& operator=(const PosixJournalFile&) = delete;

    FsResult Append(const QByteArray& bytes) override {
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
    // The data of the file to the disk, then the folder's new entry when FolderFd is
    // that folder, which is closed and set to -1 once it is done.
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
    off_t size_;  // where the next record goes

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
        content->clear();
        const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return Error(errno);
        struct stat status;
        qint64 size = fstat(fd, &status) == 0 ? status.st_size : 0;
        // The file may grow as it is read: a run that writes it goes on.
        content->resize(static_cast<qsizetype>(size) + 4096);
        qsizetype filled = 0;
        for (;;) {
            if (filled == content->size()) content->resize(content->size() * 2);
            const ssize_t read =
                ::read(fd, content->data() + filled, static_cast<size_t>(content->size() - filled));
            if (read < 0 && errno == EINTR) continue;
            if (read < 0) {
                const int error = errno;
                close(fd);
                content->clear();
                return Error(error);
            }
            if (read == 0) break;
            filled += read;
        }
        close(fd);
        content->resize(filled);
        return {};
    }

    FsResult ReadPart(const QString& path, qint64 offset, qint64 length,
                      QByteArray* content) override {
        content->resize(0);
        const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return Error(errno);
        if (offset < 0) {
            struct stat status;
            if (fstat(fd, &status) != 0) {
                const int error = errno;
                close(fd);
                return Error(error);
            }
            offset = std::max<qint64>(status.st_size + offset, 0);
        }
        content->resize(static_cast<qsizetype>(length));
        qsizetype filled = 0;
        while (filled < content->size()) {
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
