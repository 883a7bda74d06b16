#include "platform/fuse_drivers.h"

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

// Whether a running process of Program, given Option (any options when null), serves
// Mount.
bool ServedBy(const FuseMount& mount, const QByteArray& program, const char* option) {
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& process : processes) {
        if (process.isEmpty() || !process.front().isDigit()) continue;
        QFile file(QStringLiteral("/proc/") + process + QStringLiteral("/cmdline"));
        if (!file.open(QIODevice::ReadOnly)) continue;
        QList<QByteArray> arguments = file.readAll().split('\0');
        if (arguments.isEmpty()) continue;
        const QByteArray& name = arguments.front();
        if (name != program && !name.endsWith('/' + program)) continue;
        bool given = option == nullptr;
        bool served = false;
        for (qsizetype i = 1; i < arguments.size(); ++i) {
            const QByteArray& argument = arguments.at(i);
            if (argument == "-o" && i + 1 < arguments.size()) {
                if (arguments.at(++i).split(',').contains(option)) given = true;
            } else if (argument.startsWith("-o")) {
                if (argument.mid(2).split(',').contains(option)) given = true;
            } else if (NamesPath(argument, mount.mountPoint) || NamesPath(argument, mount.source)) {
                served = true;
            }
        }
        if (given && served) return true;
    }
    return false;
}

}  // namespace

FuseDriverFaults FaultsOfFuseDriver(const FuseMount& mount) {
    for (const KnownDriver& driver : kDrivers) {
        if (mount.type != driver.type) continue;
        if (driver.program != nullptr && !ServedBy(mount, driver.program, driver.option)) continue;
        return driver.faults;
    }
    return {false, true, true, RenameRefusal::None};
}
