// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/environment.h"

#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <cstdlib>

#include "platform/program_path.h"

namespace {

class PosixEnvironment : public Environment {
  public:
    QString Variable(const char* name) const override {
        const char* value = std::getenv(name);
        // getenv gives null for an unset name; the text is copied out of the process's environment
        // block.
        return value != nullptr ? QString::fromLocal8Bit(value) : QString();
    }
    QString HomeFolder() const override { return QDir::homePath(); }
    QString WorkingFolder() const override {
        char buffer[4096];
        // Fails when the folder was removed, and also when the path with its ending null exceeds
        // 4096 bytes.
        if (getcwd(buffer, sizeof buffer) == nullptr) return {};
        return QString::fromLocal8Bit(buffer);
    }
    qint64 ProcessId() const override { return getpid(); }
    qint64 NowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
    QString ProgramFile() const override { return ProgramFilePath(); }
};

}  // namespace

Environment& SystemEnvironment() {
    // Built once, at the first call, even if threads race; callers borrow it and must not delete
    // it.
    static PosixEnvironment environment;
    return environment;
}
