// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Everything the program reaches the system through, in one place: built once in each
// program's main() and passed down from there, so that nothing below main() reaches the
// system on its own and a test can put any of them in memory or make it fail.

#include <QString>

#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/journal_store.h"
#include "platform/settings_store.h"
#include "platform/threads.h"

// How a path is resolved: the absolute path of the entry every link followed, "." and
// ".." taken as the folders hold them; empty when there is no such entry (RealPath).
using PathResolver = QString (*)(const QString& path);

struct Services {
    FileSystem& fileSystem;          // the names that runs change
    JournalStore& journals;          // the journals of the runs
    SettingsStore& settings;         // the settings file
    const Environment& environment;  // variables, folders, locale names, the program's path
    Threads& threads;                // threads for the listing and the ordering
    PathResolver realPath;           // the resolution of a path
};

// This system's own services. For the programs' main() and tests that work on the disk.
Services SystemServices();
