// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Full path of the running program's executable file; empty if the system cannot tell.
QString ProgramFilePath();
