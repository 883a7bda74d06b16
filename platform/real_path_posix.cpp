// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/real_path.h"

#include <stdlib.h>

#include <memory>

#include <QFile>

QString RealPath(const QString& path) {
    // A NUL would cut the path short and resolve another entry than the one named.
    if (path.isEmpty() || path.contains(QChar(u'\0'))) return QString();
    const std::unique_ptr<char, decltype(&free)> resolved(
        realpath(QFile::encodeName(path).constData(), nullptr), &free);
    return resolved ? QFile::decodeName(resolved.get()) : QString();
}
