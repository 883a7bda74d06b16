// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fuse_drivers.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include <QDir>
#include <QFile>
#include <QList>

namespace {

struct KnownDriver {
    const char* type;
    // The program that serves the mount and an option it must have been given (in
    // "-o a,b"), for a driver the type alone does not tell; null for any.
    const char* program;
    const char* option;
    FuseDriverFaults faults;
};

// Each entry says what the driver does wrong and which test shows it. The first entry
// that fits a mount is its driver.
constexpr KnownDriver kDrivers[] = {
    // lowntfs-3g with ignore_case lists every name in lower case, whatever the disk
    // holds: a run cannot see what it would change, and a journal would record names
    // the disk does not hold. Shown by rename_fuse_test:
    // NtfsTest.ADriverThatListsNamesInItsOwnCaseIsRefused.
    {"fuse", "lowntfs-3g", "ignore_case", {true, false, false, RenameRefusal::ShowsNamesInOwnCase}},
    {"fuseblk",
     "lowntfs-3g",
     "ignore_case",
     {true, false, false, RenameRefusal::ShowsNamesInOwnCase}},
    // fusefat 0.1a damages the volume whichever way a name changes: it answers success
    // when it renames a non-empty folder but leaves the folder empty; a direct case-only
    // rename of a file leaves its clusters free for the next file written; through a
    // temporary name, a full volume drops the entry while answering EPERM, and a folder
    // with an earlier rename in it ends with two files sharing clusters (plain mv does
    // the same). Nothing is renamed there. Shown by rename_fuse_test:
    // FatTest.NothingIsRenamedAndTheImageStaysAsItWas.
    {"fuse.fusefat", nullptr, nullptr, {true, true, true, RenameRefusal::DamagesFiles}},
    // The drivers mounted from a block device: exfat-fuse renames folders with their
    // contents and files intact (rename_fuse_test, the ExFat cases); ntfs-3g mounts
    // under the same type and is trusted alike (NtfsTest).
    // exfat-fuse finds names ignoring case, as exFAT does (rename_fuse_test, the ExFat
    // cases, and RacerTest).
    {"fuseblk", "mount.exfat-fuse", nullptr, {true, false, false, RenameRefusal::None, true}},
    {"fuseblk", "exfat-fuse", nullptr, {true, false, false, RenameRefusal::None, true}},
    {"fuseblk", nullptr, nullptr, {true, false, false, RenameRefusal::None}},
    // ntfs-3g and lowntfs-3g mounted from an image file show the plain type; they rename
    // folders with their contents as they do from a device (NtfsTest).
    {"fuse", "ntfs-3g", nullptr, {true, false, false, RenameRefusal::None}},
    {"fuse", "lowntfs-3g", nullptr, {true, false, false, RenameRefusal::None}},
};

// Whether Argument, a path as a program was given it (perhaps relative to a working
// folder that is gone by now), names Path.
bool NamesPath(QByteArray argument, const QByteArray& path) {
    while (argument.startsWith("./")) argument.remove(0, 2);
    while (argument.size() > 1 && argument.endsWith('/')) argument.chop(1);
    if (argument.isEmpty() || path.isEmpty()) return false;
    if (argument.startsWith('/')) return argument == path;
    return path.endsWith('/' + argument);
}

// The arguments of every running process, the program first.
std::vector<QList<QByteArray>> CommandLines() {
    std::vector<QList<QByteArray>> lines;
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& process : processes) {
        if (process.isEmpty() || !process.front().isDigit()) continue;
        QFile file(QStringLiteral("/proc/") + process + QStringLiteral("/cmdline"));
        if (!file.open(QIODevice::ReadOnly)) continue;
        QList<QByteArray> arguments = file.readAll().split('\0');
        if (!arguments.isEmpty()) lines.push_back(std::move(arguments));
    }
    return lines;
}

// Whether the process of Arguments is Program, given Option (any options when null),
// serving Mount.
bool Serves(const QList<QByteArray>& arguments, const FuseMount& mount, const QByteArray& program,
            const char* option) {
    const QByteArray& name = arguments.front();
    if (name != program && !name.endsWith('/' + program)) return false;
    bool given = option == nullptr;
    bool served = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QByteArray& argument = arguments.at(i);
        if (argument == "-o" && i + 1 < arguments.size()) {
            if (option != nullptr && arguments.at(++i).split(',').contains(option)) given = true;
        } else if (argument.startsWith("-o")) {
            if (option != nullptr && argument.mid(2).split(',').contains(option)) given = true;
        } else if (NamesPath(argument, mount.mountPoint) || NamesPath(argument, mount.source)) {
            served = true;
        }
    }
    return given && served;
}

FuseDriverFaults FaultsFound(const FuseMount& mount) {
    std::optional<std::vector<QList<QByteArray>>> processes;  // read at the first need
    for (const KnownDriver& driver : kDrivers) {
        if (mount.type != driver.type) continue;
        if (driver.program != nullptr) {
            if (!processes) processes = CommandLines();
            const bool served = std::any_of(
                processes->begin(), processes->end(), [&](const QList<QByteArray>& arguments) {
                    return Serves(arguments, mount, driver.program, driver.option);
                });
            if (!served) continue;
        }
        return driver.faults;
    }
    return {false, true, true, RenameRefusal::None};
}

}  // namespace

FuseDriverFaults FaultsOfFuseDriver(const FuseMount& mount) {
    // A run asks for every folder it works in: what was found for a mount is kept for a
    // second, so that the processes are not read again for each. A mount made anew at the
    // same place and of the same source within that second is the one case it misses.
    struct Known {
        std::chrono::steady_clock::time_point found;
        FuseDriverFaults faults;
    };
    static std::mutex mutex;
    static std::map<QByteArray, Known> known;
    const QByteArray key = mount.type + '\0' + mount.source + '\0' + mount.mountPoint;
    const auto now = std::chrono::steady_clock::now();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto it = known.find(key);
        if (it != known.end() && now - it->second.found < std::chrono::seconds(1))
            return it->second.faults;
    }
    const FuseDriverFaults faults = FaultsFound(mount);
    const std::lock_guard<std::mutex> lock(mutex);
    if (known.size() > 64) known.clear();
    known[key] = {now, faults};
    return faults;
}
