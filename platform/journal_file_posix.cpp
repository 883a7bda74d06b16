#include "platform/journal_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

#include <QString>

namespace {

FsResult Error(int error) {
    const FsStatus status = error == EEXIST   ? FsStatus::Exists
                            : error == ENOENT ? FsStatus::NotFound
                                              : FsStatus::Failed;
    return {status, QString::fromLocal8Bit(strerror(error))};
}

class PosixJournalFile : public JournalFile {
  public:
    explicit PosixJournalFile(int fd) : fd_(fd) {}
    ~PosixJournalFile() override { close(fd_); }
    PosixJournalFile(const PosixJournalFile&) = delete;
    PosixJournalFile& operator=(const PosixJournalFile&) = delete;

    FsResult Append(const QByteArray& bytes) override {
        const char* data = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t written = write(fd_, data, static_cast<size_t>(left));
            if (written < 0) {
                if (errno == EINTR) continue;
                return Error(errno);
            }
            data += written;
            left -= written;
        }
        return {};
    }

    FsResult Sync() override {
        if (fdatasync(fd_) != 0) return Error(errno);
        return {};
    }

  private:
    int fd_;
};

}  // namespace

FsResult CreateJournalFile(const QByteArray& path, std::unique_ptr<JournalFile>* file) {
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return Error(errno);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        return Error(error);
    }
    // The new name in its folder, so that the file is found after a power cut.
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : path.left(slash > 0 ? slash : 1);
    const int folderFd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        fsync(folderFd);
        close(folderFd);
    }
    *file = std::make_unique<PosixJournalFile>(fd);
    return {};
}

bool IsJournalFileLocked(const QByteArray& path) {
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool locked = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return locked;
}
