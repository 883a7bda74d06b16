// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/program_path.h"

#include <QFile>

// Linux offers the running executable as a link under /proc/self.
QString ProgramFilePath() {
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}
