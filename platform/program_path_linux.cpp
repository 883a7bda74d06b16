#include "platform/program_path.h"

#include <QFile>

QString ProgramFilePath() {
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}
