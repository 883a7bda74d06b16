#pragma once

#include <QByteArray>

// The FUSE drivers whose renames are known, each with the fault it has, in one place.
// A driver is named as the mount table names its file system type ("fuse.fusefat",
// "fuseblk" for the block-device drivers exfat-fuse and ntfs-3g).

struct FuseDriverFaults {
    bool known = false;  // false for a driver that is not on the list
    // Answers success when it renames a non-empty folder but leaves it empty.
    bool losesFolderContents = false;
    // Answers success to a rename that changes only the case of a file's name but
    // leaves the file's clusters marked free, so that the next file written takes them.
    bool damagesCaseOnlyFileRenames = false;
};

// The faults of the FUSE driver of file system type Type; an unknown driver is
// treated as losing folder contents and damaging case-only renames, so that nothing
// is trusted to it unseen.
FuseDriverFaults FaultsOfFuseDriver(const QByteArray& type);
