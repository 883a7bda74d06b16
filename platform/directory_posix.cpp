#include "platform/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <QStringDecoder>

namespace {

// The name as text, or nothing when its bytes are not valid UTF-8. The decoded text must
// give back exactly the same bytes, so that a path built from it names this entry.
bool DecodeName(QByteArrayView raw, QString* name) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(raw);
    if (decoder.hasError() || text.toUtf8() != raw) return false;
    *name = std::move(text);
    return true;
}

bool IsDevice(mode_t mode) {
    return S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode);
}

void SetKind(EntryAttributes* attributes, mode_t mode) {
    attributes->directory = S_ISDIR(mode);
    attributes->device = IsDevice(mode);
}

// The attributes of one entry: from the type that the enumeration reports where it
// reports one, else from lstat; a link is judged by what it leads to.
EntryAttributes AttributesOf(int folderFd, const dirent& entry) {
    EntryAttributes attributes;
    attributes.hidden = entry.d_name[0] == '.';
    unsigned char type = entry.d_type;
    if (type == DT_UNKNOWN) {
        struct stat status;
        if (fstatat(folderFd, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return attributes;
        if (S_ISLNK(status.st_mode)) {
            type = DT_LNK;
        } else {
            SetKind(&attributes, status.st_mode);
            return attributes;
        }
    }
    switch (type) {
        case DT_DIR:
            attributes.directory = true;
            break;
        case DT_CHR:
        case DT_BLK:
        case DT_FIFO:
        case DT_SOCK:
            attributes.device = true;
            break;
        case DT_LNK: {
            attributes.link = true;
            struct stat target;
            if (fstatat(folderFd, entry.d_name, &target, 0) == 0)
                SetKind(&attributes, target.st_mode);
            break;
        }
        default:
            break;
    }
    return attributes;
}

}  // namespace

QByteArray PathBytes(const QString& path) {
    return path.toUtf8();
}

FolderContents ReadFolder(const QString& folder) {
    FolderContents contents;
    const QByteArray path = folder.isEmpty() ? QByteArray(".") : PathBytes(folder);
    DIR* dir = opendir(path.constData());
    if (dir == nullptr) {
        contents.error = errno;
        return contents;
    }
    const int folderFd = dirfd(dir);
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) {
            contents.error = errno;
            break;
        }
        const QByteArrayView raw(entry->d_name, static_cast<qsizetype>(std::strlen(entry->d_name)));
        if (raw == ".." || raw == ".") continue;
        const EntryAttributes attributes = AttributesOf(folderFd, *entry);
        QString name;
        if (DecodeName(raw, &name)) {
            contents.entries.push_back({std::move(name), attributes});
        } else {
            contents.undecodable.push_back({raw.toByteArray(), attributes});
        }
    }
    closedir(dir);
    contents.readable = contents.error == 0;
    return contents;
}
