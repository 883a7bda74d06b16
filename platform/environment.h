// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the process learns of its surroundings: environment variables, the home and
// working folders, its own id and file, and the clock. Abstract so that tests can set each of
// them without touching the process's own.

#include <QString>
#include <QtGlobal>

class Environment {
  public:
    virtual ~Environment() = default;

    // The value of the variable Name; empty when it is unset or empty.
    virtual QString Variable(const char* name) const = 0;

    // The user's home folder, absolute; empty when it cannot be told.
    virtual QString HomeFolder() const = 0;

    // The working folder, absolute; empty when it cannot be told (it was removed).
    virtual QString WorkingFolder() const = 0;

    // The id of this process.
    virtual qint64 ProcessId() const = 0;

    // Milliseconds since 1970-01-01 00:00 UTC.
    virtual qint64 NowMs() const = 0;

    // Full path of the running program's executable file; empty when it cannot be told.
    virtual QString ProgramFile() const = 0;
};

// The environment of this process. Lives for the whole program.
Environment& SystemEnvironment();
