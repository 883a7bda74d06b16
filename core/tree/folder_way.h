// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <vector>

#include <QByteArray>

#include "platform/file_system.h"

// How many folders below its top a FolderWay holds open at most. The run holds one way
// and the listing one for each of its threads (four at most), so a walk of any depth
// needs a few hundred descriptors at most whatever the process may open.
inline constexpr std::size_t kMaxOpenFolders = 64;

// A way down from an open folder, the top, through subfolders each opened inside the one
// above it by name, never following a link. Only the top and the deepest MaxOpen folders
// of the way are held open; a folder closed on the way is opened again by the names of
// the way, from the nearest open folder above it, when the way comes back up to it. The
// names are those the folders have on disk: whoever renames a folder of the way says so
// with Renamed.
class FolderWay {
  public:
    FolderWay(FileSystem& fileSystem, Folder top, std::size_t maxOpen = kMaxOpenFolders);

    // How many folders below the top the way goes.
    std::size_t Depth() const { return steps_.size(); }

    // Goes one folder further down, into the subfolder Name of the deepest folder. Fails
    // as OpenSubfolder does, or as Deepest when the deepest folder cannot be opened again;
    // the way is then as it was.
    [[nodiscard]] FsResult Descend(const QByteArray& name);

    // Goes back up until the way is at most Depth folders below the top.
    void Ascend(std::size_t depth);

    // Records that the folder Level folders below the top (1 for the first) is now named
    // Name on disk.
    void Renamed(std::size_t level, const QByteArray& name);

    // Stores in *folder the deepest folder of the way (the top when the way is empty),
    // opening the closed folders on its way again. Fails as OpenSubfolder does when one of
    // them no longer answers to its name; the way is then as it was.
    [[nodiscard]] FsResult Deepest(Folder* folder);

    // How many folders below the top are open now.
    std::size_t OpenCount() const { return steps_.size() - firstOpen_; }

  private:
    struct Step {
        QByteArray name;
        Folder folder;  // null while closed
    };

    FileSystem& fileSystem_;
    Folder top_;
    std::size_t maxOpen_;
    std::vector<Step> steps_;
    // The steps from here to the end are open, those before it closed.
    std::size_t firstOpen_ = 0;
};
