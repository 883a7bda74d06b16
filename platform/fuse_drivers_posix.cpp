#include "platform/fuse_drivers.h"

namespace {

struct KnownDriver {
    const char* type;
    FuseDriverFaults faults;
};

// Each entry says what the driver does wrong and which test shows it.
constexpr KnownDriver kDrivers[] = {
    // fusefat 0.1a answers success when it renames a non-empty folder but leaves the
    // folder empty (rename_fuse_test: FuseRenameTest.NonEmptyFoldersAreNotRenamedOnFusefat).
    {"fuse.fusefat", {true, true}},
    // exfat-fuse and ntfs-3g, mounted from a block device, rename folders with their
    // contents (rename_fuse_test: FuseRenameTest.CaseOnlyRenamesOfFilesAndFolders).
    {"fuseblk", {true, false}},
    {"fuse.exfat", {true, false}},
    {"fuse.ntfs-3g", {true, false}},
    {"fuse.lowntfs-3g", {true, false}},
    {"fuse.sshfs", {true, false}},
};

}  // namespace

FuseDriverFaults FaultsOfFuseDriver(const QByteArray& type) {
    for (const KnownDriver& driver : kDrivers) {
        if (type == driver.type) return driver.faults;
    }
    return {false, true};
}
