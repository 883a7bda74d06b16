// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tree/folder_way.h"

#include <algorithm>
#include <utility>

FolderWay::FolderWay(FileSystem& fileSystem, Folder top, std::size_t maxOpen)
    : fileSystem_(fileSystem), top_(std::move(top)), maxOpen_(std::max<std::size_t>(maxOpen, 1)) {}

FsResult FolderWay::Descend(const QByteArray& name) {
    Folder parent;
    const FsResult reached = Deepest(&parent);
    if (!reached.ok()) return reached;
    Folder folder;
    const FsResult opened = fileSystem_.OpenSubfolder(parent, name, &folder);
    if (!opened.ok()) return opened;
    steps_.push_back({name, std::move(folder)});
    if (OpenCount() > maxOpen_) steps_[firstOpen_++].folder.reset();
    return {};
}

void FolderWay::Ascend(std::size_t depth) {
    if (depth >= steps_.size()) return;
    steps_.resize(depth);
    firstOpen_ = std::min(firstOpen_, steps_.size());
}

void FolderWay::Renamed(std::size_t level, const QByteArray& name) {
    if (level >= 1 && level <= steps_.size()) steps_[level - 1].name = name;
}

FsResult FolderWay::Deepest(Folder* folder) {
    if (steps_.empty()) {
        *folder = top_;
        return {};
    }
    if (firstOpen_ < steps_.size()) {
        *folder = steps_.back().folder;
        return {};
    }
    // Every folder below the top is closed: walk down from the top again, keeping the
    // deepest ones open. Each folder is opened inside the one above it, so the path may be
    // as long as the tree is deep.
    const std::size_t keepFrom = steps_.size() > maxOpen_ ? steps_.size() - maxOpen_ : 0;
    std::vector<Folder> kept;
    kept.reserve(steps_.size() - keepFrom);
    Folder current = top_;
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        Folder next;
        const FsResult opened = fileSystem_.OpenSubfolder(current, steps_[i].name, &next);
        if (!opened.ok()) return opened;
        if (i >= keepFrom) kept.push_back(next);
        current = std::move(next);
    }
    for (std::size_t i = keepFrom; i < steps_.size(); ++i)
        steps_[i].folder = std::move(kept[i - keepFrom]);
    firstOpen_ = keepFrom;
    *folder = steps_.back().folder;
    return {};
}
