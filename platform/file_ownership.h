// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

// Who owns a file and what its permission bits allow.
struct FileOwnership {
    unsigned mode = 0;  // permission bits, set-id and sticky bits included
    unsigned owner = 0;
    unsigned group = 0;
};

// The ownership of the file at Path, following links; nothing when it cannot be examined.
std::optional<FileOwnership> ReadFileOwnership(const QString& path);
// Gives the open file Handle the owner, group and permission bits of Ownership, changing
// the owner only where it differs. The empty text when done, else the system's reason
// (an ordinary user cannot give a file to another owner).
QString ApplyFileOwnership(int handle, const FileOwnership& ownership);
