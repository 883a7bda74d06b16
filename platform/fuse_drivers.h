// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include "platform/file_system.h"

// The FUSE drivers whose renames are known, each with the fault it has, in one place.
// A driver is named as the mount table names its file system type ("fuse.fusefat",
// "fuseblk" for the block-device drivers exfat-fuse and ntfs-3g, "fuse" for ntfs-3g
// and lowntfs-3g on an image file); where the type says too little, by the program
// that serves the mount and an option it was given. The program is known by its
// executable or by the name it was started under, however it was started: by its own
// command, or by mount(8) (from the command line or fstab) as the helper mount.TYPE,
// a link to it; its options are read from its command line in every form it takes.

struct FuseDriverFaults {
    bool known = false;  // false for a driver that is not on the list
    // Answers success when it renames a non-empty folder but leaves it empty.
    bool losesFolderContents = false;
    // Answers success to a rename that changes only the case of a file's name but
    // leaves the file's clusters marked free, so that the next file written takes them.
    bool damagesCaseOnlyFileRenames = false;
    // Not None when no rename is to be made there at all, and why.
    RenameRefusal refusal = RenameRefusal::None;
    // Finds names ignoring case, always.
    bool ignoresCase = false;
};

// A mount as the mount table gives it.
struct FuseMount {
    QByteArray type;        // "fuse.fusefat", "fuseblk", "fuse"
    QByteArray source;      // the image or device mounted, as the driver named it
    QByteArray mountPoint;  // absolute
};

// The faults of the FUSE driver that serves Mount; an unknown driver is treated as
// losing folder contents and damaging case-only renames, so that nothing is trusted to
// it unseen. Reads the command lines and executables of the running processes where the
// type alone does not tell the driver; what was found for a mount is kept for a second.
FuseDriverFaults FaultsOfFuseDriver(const FuseMount& mount);
