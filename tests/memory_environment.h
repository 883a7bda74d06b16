// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An environment set by the test: variables, folders, process id, program file and clock.

#include <QHash>

#include "platform/environment.h"

class MemoryEnvironment : public Environment {
  public:
    QHash<QByteArray, QString> variables;
    QString home = QStringLiteral("/home/user");
    QString working = QStringLiteral("/home/user");
    qint64 pid = 4242;
    qint64 now = 1'700'000'000'000;
    QString program;  // no program file: no settings file beside it

    QString Variable(const char* name) const override { return variables.value(name); }
    QString HomeFolder() const override { return home; }
    QString WorkingFolder() const override { return working; }
    qint64 ProcessId() const override { return pid; }
    qint64 NowMs() const override { return now; }
    QString ProgramFile() const override { return program; }
};
