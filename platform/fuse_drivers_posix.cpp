#include "platform/fuse_drivers.h"

namespace {

struct KnownDriver {
    const char* type;
    FuseDriverFaults faults;
};

// Each entry says what the driver does wrong and which test shows it.
constexpr KnownDriver kDrivers[] = {
    // fusefat 0.1a answers success when it renames a non-empty folder but leaves the
    // folder empty, and when it changes only the case of a file's name it leaves the
    // file's clusters free for the next file written (rename_fuse_test:
    // FuseRenameTest.CaseOnlyRenamesOfFilesAndFolders, FuseRenameTest.RenamedFilesKeep
    // TheirContentsAfterARemount).
    {"fuse.fusefat", {true, true, true}},
    // exfat-fuse and ntfs-3g, mounted from a block device, rename folders with their
    // contents (rename_fuse_test: FuseRenameTest.CaseOnlyRenamesOfFilesAndFolders).
    {"fuseblk", {true, false, false}},
    {"fuse.exfat", {true, false, false}},
    {"fuse.ntfs-3g", {true, false, false}},
    {"fuse.lowntfs-3g", {true, false, false}},
    {"fuse.sshfs", {true, false, false}},
};

}  // namespace

FuseDriverFaults FaultsOfFuseDriver(const QByteArray& type) {
    for (const KnownDriver& driver : kDrivers) {
        if (type == driver.type) return driver.faults;
    }
    return {false, true, true};
}
