// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/folder_test.h"

#include <sys/stat.h>

#include <QFile>

bool IsExistingFolder(const QString& path) {
    // A NUL would cut the path short and test another entry than the one named.
    if (path.isEmpty() || path.contains(QChar(u'\0'))) return false;
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info {};
    if (stat(encoded.constData(), &info) != 0) return false;
    return S_ISDIR(info.st_mode);
}
