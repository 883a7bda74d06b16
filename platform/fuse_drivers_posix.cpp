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
    // file's clusters free for the next file written. Shown by rename_fuse_test:
    // CaseOnlyRenamesOfFilesAndFolders and RenamedFilesKeepTheirContentsAfterARemount.
    {"fuse.fusefat", {true, true, true}},
    // The drivers mounted from a block device: exfat-fuse renames folders with their
    // contents and files intact (rename_fuse_test, the ExFat cases). ntfs-3g mounts
    // under the same type and is trusted alike; no test here mounts it yet.
    {"fuseblk", {true, false, false}},
};

}  // namespace

FuseDriverFaults FaultsOfFuseDriver(const QByteArray& type) {
    for (const KnownDriver& driver : kDrivers) {
        if (type == driver.type) return driver.faults;
    }
    return {false, true, true};
}
