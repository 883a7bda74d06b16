// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/runtime_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

constexpr mode_t kRuntimeMode = 0700;

// The login name of the user with id Uid; empty when the system knows none.
QString UserName(uid_t uid) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {};
    return QFile::decodeName(found->pw_name);
}

}  // namespace

bool MakeOrCheckRuntimeFolder(const QString& path, unsigned owner) {
    if (path.isEmpty() || path.contains(QChar(u'\0'))) return false;
    const QByteArray name = QFile::encodeName(path);
    const bool made = mkdir(name.constData(), kRuntimeMode) == 0;
    if (!made && errno != EEXIST) return false;
    // Opened without following a link, so that what is checked is what is there.
    const int handle = open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0) return false;
    struct stat info {};
    bool usable = fstat(handle, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == owner;
    if (usable && (info.st_mode & 0777) != kRuntimeMode) {
        // A folder made here may have lost bits to the umask; one found is not changed.
        usable = made && fchmod(handle, kRuntimeMode) == 0;
    }
    close(handle);
    return usable;
}

void SetRuntimeFolderIfUnset() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
    const uid_t uid = geteuid();
    const QString user = UserName(uid);
    if (user.isEmpty()) return;
    const QString folder = QDir::tempPath() + QStringLiteral("/runtime-") + user;
    if (!MakeOrCheckRuntimeFolder(folder, uid)) return;
    setenv("XDG_RUNTIME_DIR", QFile::encodeName(folder).constData(), 1);
}
