// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Services for a test that keeps the journals, the settings and the environment in
// memory, and the names too or on the disk, so that nothing it leaves out reaches the
// system's journals or the process's environment.

#include <QDir>

#include "memory_environment.h"
#include "memory_file_system.h"
#include "memory_journal_store.h"
#include "memory_settings_store.h"
#include "platform/real_path.h"
#include "platform/services.h"

// A path resolved as text alone, as a file system without links resolves it.
inline QString ResolvedAsText(const QString& path) {
    if (path.isEmpty() || path.contains(QChar(u'\0'))) return {};
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QStringLiteral("/") + path);
}

// A file system, journals and an environment in memory, or the test's own where given.
class MemoryServices {
  public:
    MemoryFileSystem fileSystem;
    MemoryJournalStore journals;
    MemorySettingsStore settings;
    MemoryEnvironment environment;

    // Everything in memory but the threads, which are this process's own.
    Services All() {
        return {fileSystem, journals, settings, environment, SystemThreads(), ResolvedAsText};
    }
    // The names on this system's disk, as it resolves paths; the rest in memory.
    Services OnDisk() {
        return {SystemFileSystem(), journals, settings, environment, SystemThreads(), RealPath};
    }
    // The same over the file system Names.
    Services Over(FileSystem& names) {
        return {names, journals, settings, environment, SystemThreads(), ResolvedAsText};
    }
};
