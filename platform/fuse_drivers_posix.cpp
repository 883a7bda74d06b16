// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fuse_drivers.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include <QDir>
#include <QFile>
#include <QList>

namespace {

// The names a driver's process goes by: its program, and the helpers mount(8) starts for
// its type ("mount.TYPE", installed as links to the program), which the process shows
// as its first argument while its executable still names the program.
using Names = std::initializer_list<const char*>;
constexpr Names kNtfs3g = {"ntfs-3g", "mount.ntfs-3g", "mount.ntfs"};
constexpr Names kLowNtfs3g = {"lowntfs-3g", "mount.lowntfs-3g"};
// ntfs-3g refuses to mount with ignore_case, so with that option any of the NTFS
// drivers' names is lowntfs-3g (mount.ntfs among them, a link some systems point at it).
constexpr Names kLowNtfs3gIgnoringCase = {"lowntfs-3g", "mount.lowntfs-3g", "ntfs-3g",
                                          "mount.ntfs-3g", "mount.ntfs"};
constexpr Names kExFatFuse = {"mount.exfat-fuse", "exfat-fuse"};

struct KnownDriver {
    const char* type;
    // The names of the process that serves the mount, for a driver the type alone does
    // not tell; empty for any.
    Names programs;
    // An option the process must have been given, null for any.
    const char* option;
    FuseDriverFaults faults;
};

// Each entry says what the driver does wrong and which test shows it, for each route a
// mount takes: the driver's own command, mount(8) with the driver's type (from the
// command line or from fstab), which starts the helper mount.TYPE with the options
// gathered in one "-o", and mount(8) with the type "fuse.DRIVER", which starts the driver
// by its own name. The mount table shows none of the NTFS drivers' own options (only
// FUSE's: user_id, group_id, allow_other, blksize), so they are read from the command
// line alone. The first entry that fits a mount is its driver.
const KnownDriver kDrivers[] = {
    // lowntfs-3g with ignore_case lists every name in lower case, whatever the disk
    // holds: a run cannot see what it would change, and a journal would record names
    // the disk does not hold. Shown by rename_fuse_test, on each route:
    // - its own command: NtfsTest.ADriverThatListsNamesInItsOwnCaseIsRefused, and the
    //   OptionJoined, OptionInASecondList, OptionAfterAFlag and LongOption cases of
    //   IgnoringCaseRouteTest.TheRunIsRefusedAndTheNamesStay;
    // - mount(8) with the type lowntfs-3g, on an image and on a loop device: its
    //   MountImage and MountLoopDevice cases; through fstab: FstabImage and
    //   FstabLoopDevice; with the type fuse.lowntfs-3g: FuseType;
    // - the helper started by hand: HelperWithOptionsLast; a link of another name to
    //   the program: LinkOfAnotherName.
    {"fuse",
     kLowNtfs3gIgnoringCase,
     "ignore_case",
     {true, false, false, RenameRefusal::ShowsNamesInOwnCase}},
    {"fuseblk",
     kLowNtfs3gIgnoringCase,
     "ignore_case",
     {true, false, false, RenameRefusal::ShowsNamesInOwnCase}},
    // fusefat 0.1a damages the volume whichever way a name changes: it answers success
    // when it renames a non-empty folder but leaves the folder empty; a direct case-only
    // rename of a file leaves its clusters free for the next file written; through a
    // temporary name, a full volume drops the entry while answering EPERM, and a folder
    // with an earlier rename in it ends with two files sharing clusters (plain mv does
    // the same). Nothing is renamed there. Its type names it on every route. Shown by
    // rename_fuse_test: FatTest.NothingIsRenamedAndTheImageStaysAsItWas (its own
    // command). Through mount(8), with the type fuse.fusefat and "-o rw+", fusefat 0.1a
    // refuses to mount for writing, so no test mounts it that way.
    {"fuse.fusefat", {}, nullptr, {true, true, true, RenameRefusal::DamagesFiles}},
    // exfat-fuse, mounted from a block device, renames folders with their contents and
    // files intact, and finds names ignoring case, as exFAT does. Its program is the
    // helper mount.exfat-fuse, whichever way it is started. Shown by rename_fuse_test:
    // its own command, the ExFat cases of FuseRenameTest and RacerTest; mount(8), the
    // ExFatFuseMount case of TrustedRouteTest.FoldersAreRenamedWithTheirContents.
    {"fuseblk", kExFatFuse, nullptr, {true, false, false, RenameRefusal::None, true}},
    // ntfs-3g and lowntfs-3g without ignore_case rename folders with their contents,
    // from a block device (type fuseblk) as from an image file (type fuse). Shown by
    // rename_fuse_test, on each route:
    // - their own commands: NtfsTest and the Ntfs3g and LowNtfs3g cases of RacerTest;
    //   the helper started by hand: the Ntfs3gHelper case of
    //   TrustedRouteTest.FoldersAreRenamedWithTheirContents;
    // - mount(8) with the type ntfs-3g: its Ntfs3gMountImage and Ntfs3gMountLoopDevice
    //   cases; with the type ntfs (the helper mount.ntfs, on a loop device mount(8)
    //   attaches itself): Ntfs3gMountAsNtfs; through fstab: Ntfs3gFstab; mount(8) with
    //   the type lowntfs-3g: LowNtfs3gMountImage and LowNtfs3gMountLoopDevice.
    {"fuseblk", kNtfs3g, nullptr, {true, false, false, RenameRefusal::None}},
    {"fuseblk", kLowNtfs3g, nullptr, {true, false, false, RenameRefusal::None}},
    {"fuse", kNtfs3g, nullptr, {true, false, false, RenameRefusal::None}},
    {"fuse", kLowNtfs3g, nullptr, {true, false, false, RenameRefusal::None}},
    // Any other driver on a block device, among them one whose process cannot be seen
    // (it runs in another PID namespace), is trusted as the ones above; no test shows one.
    {"fuseblk", {}, nullptr, {true, false, false, RenameRefusal::None}},
};

// The last part of Path.
QByteArray BaseName(const QByteArray& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

// Whether Argument, a path as a program was given it (perhaps relative to a working
// folder that is gone by now), names Path.
bool NamesPath(QByteArray argument, const QByteArray& path) {
    while (argument.startsWith("./")) argument.remove(0, 2);
    while (argument.size() > 1 && argument.endsWith('/')) argument.chop(1);
    if (argument.isEmpty() || path.isEmpty()) return false;
    if (argument.startsWith('/')) return argument == path;
    return path.endsWith('/' + argument);
}

// A running process as the drivers' command lines are read: the names it goes by, the
// options it was given and its other arguments.
struct Process {
    QList<QByteArray> names;
    QList<QByteArray> options;
    QList<QByteArray> operands;
};

// Splits Arguments (the program first) as the drivers read them: "-o a,b", "-oa,b",
// flags before the o ("-no a,b"), "--options=a,b" or "--options a,b" (or a shorter
// "--opt"), as often as given; "--" ends the options.
void ReadArguments(const QList<QByteArray>& arguments, Process* process) {
    const auto addOptions = [&](const QByteArray& list) { process->options += list.split(','); };
    bool ended = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QByteArray& argument = arguments.at(i);
        if (ended || argument.size() < 2 || !argument.startsWith('-')) {
            process->operands.append(argument);
        } else if (argument == "--") {
            ended = true;
        } else if (argument.startsWith("--")) {
            const qsizetype equals = argument.indexOf('=');
            const QByteArray name = argument.mid(2, equals < 0 ? -1 : equals - 2);
            if (name.isEmpty() || !QByteArray("options").startsWith(name)) continue;
            if (equals >= 0)
                addOptions(argument.mid(equals + 1));
            else if (i + 1 < arguments.size())
                addOptions(arguments.at(++i));
        } else {
            const qsizetype o = argument.indexOf('o');
            if (o < 0) continue;
            if (o + 1 < argument.size())
                addOptions(argument.mid(o + 1));
            else if (i + 1 < arguments.size())
                addOptions(arguments.at(++i));
        }
    }
}

// The executable of process Id, or an empty text where it cannot be read (a process of
// another user, for one not root).
QByteArray ExecutableOf(const QString& id) {
    const QByteArray link =
        QFile::encodeName(QStringLiteral("/proc/") + id + QStringLiteral("/exe"));
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(link.constData(), buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof buffer) return {};
    QByteArray path(buffer, length);
    if (path.endsWith(" (deleted)")) path.chop(10);  // replaced since it started
    return path;
}

// The running processes that may serve Mount: those given its mount point or its source
// as an operand.
std::vector<Process> Servers(const FuseMount& mount) {
    std::vector<Process> servers;
    const QStringList ids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& id : ids) {
        if (id.isEmpty() || !id.front().isDigit()) continue;
        QFile file(QStringLiteral("/proc/") + id + QStringLiteral("/cmdline"));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> arguments = file.readAll().split('\0');
        if (arguments.isEmpty() || arguments.front().isEmpty()) continue;
        Process process;
        ReadArguments(arguments, &process);
        const bool serves = std::any_of(
            process.operands.begin(), process.operands.end(), [&](const QByteArray& operand) {
                return NamesPath(operand, mount.mountPoint) || NamesPath(operand, mount.source);
            });
        if (!serves) continue;
        process.names.append(BaseName(arguments.front()));
        const QByteArray executable = ExecutableOf(id);
        if (!executable.isEmpty()) process.names.append(BaseName(executable));
        servers.push_back(std::move(process));
    }
    return servers;
}

// Whether Process is one of Driver's programs, given its option.
bool IsDriver(const Process& process, const KnownDriver& driver) {
    const bool named = std::any_of(driver.programs.begin(), driver.programs.end(),
                                   [&](const char* name) { return process.names.contains(name); });
    return named && (driver.option == nullptr || process.options.contains(driver.option));
}

FuseDriverFaults FaultsFound(const FuseMount& mount) {
    std::optional<std::vector<Process>> servers;  // read at the first need
    for (const KnownDriver& driver : kDrivers) {
        if (mount.type != driver.type) continue;
        if (driver.programs.size() != 0) {
            if (!servers) servers = Servers(mount);
            if (std::none_of(servers->begin(), servers->end(),
                             [&](const Process& process) { return IsDriver(process, driver); }))
                continue;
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
