// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tree/path_list.h"

#include <algorithm>

#include "core/text/path_separator.h"

// Keeps paths as a folder table, fixed-size entries and blocks of UTF-16 text. An entry points to
// its folder by index and to its tail, the name with its separators, by block, start and length.
// Appending writes a tail into the last block, and reading joins the folder's path to it again.
// Sorting and merging move entries while the text stays put, so a block's number may change only
// together with the entries that use it.
int PathList::AddFolder(const QString& path) {
    folders_.append(path);
    return static_cast<int>(folders_.size() - 1);
}

void PathList::Append(int folder, QStringView name, bool isFolder) {
    // Counts the separator before the name and, for a folder, the one after it: "src" takes 4
    // units as a file and 5 as a folder.
    const std::size_t size = static_cast<std::size_t>(name.size()) + (isFolder ? 2 : 1);
    // A name that does not fit in the block in hand starts a new one, of its own size
    // when it is longer than a block. A long list's later blocks are long enough to lie
    // in large pages.
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < size) {
        // Sizes run 32768, 65536 and so on; from the sixth block they stay at 32768 << 5 =
        // 1048576, the largest. The cap also keeps the shift within the type's width in a long
        // list.
        const std::size_t doublings = std::min<std::size_t>(blocks_.size(), 5);
        blocks_.emplace_back();
        blocks_.back().reserve(std::max(size, std::min(kBlock << doublings, kLargestBlock)));
    }
    LargeVector<char16_t>& block = blocks_.back();
    // Taken before the separator is written, so that the tail begins with it.
    const auto start = static_cast<std::uint32_t>(block.size());
    block.push_back(kPathSeparator.unicode());
    block.insert(block.end(), name.utf16(), name.utf16() + name.size());
    if (isFolder) block.push_back(kPathSeparator.unicode());
    // The flag shares the size's 32 bits: the folder "src" is stored as 0x80000005, and a tail
    // must stay below 2^31 units.
    entries_.push_back({static_cast<std::uint32_t>(folder),
                        static_cast<std::uint32_t>(blocks_.size() - 1), start,
                        static_cast<std::uint32_t>(size) | (isFolder ? kFolderBit : 0)});
}

void PathList::AppendPath(const QString& path) {
    const bool isFolder = path.endsWith(kPathSeparator);
    const QStringView whole = QStringView(path).chopped(isFolder ? 1 : 0);
    // "/usr/lib/" splits into "/usr/" and "lib". Without a separator the index is -1, which makes
    // the folder empty and the name the whole text.
    const qsizetype slash = whole.lastIndexOf(kPathSeparator);
    const QStringView folder = whole.first(slash + 1);
    // The index is tested too because lastFolder_ starts empty and would match a relative name's
    // folder before the table has a row for it.
    if (lastFolderIndex_ < 0 || folder != lastFolder_) {
        lastFolder_ = folder.toString();
        lastFolderIndex_ = AddFolder(lastFolder_);
    }
    Append(lastFolderIndex_, whole.sliced(slash + 1), isFolder);
}

PathList PathList::FromPaths(const QStringList& paths) {
    PathList list;
    for (const QString& path : paths) list.AppendPath(path);
    return list;
}

void PathList::AppendRanges(std::vector<PathList>&& parts, const std::vector<Range>& ranges) {
    // Where each part's blocks begin among this list's.
    std::vector<std::uint32_t> firstBlock;
    for (PathList& part : parts) {
        // This list's own blocks stay in front, so its present entries remain valid.
        firstBlock.push_back(static_cast<std::uint32_t>(blocks_.size()));
        for (LargeVector<char16_t>& block : part.blocks_) blocks_.push_back(std::move(block));
    }
    std::size_t count = entries_.size();
    for (const Range& range : ranges) count += static_cast<std::size_t>(range.end - range.begin);
    entries_.reserve(count);
    for (const Range& range : ranges) {
        const PathList& part = parts[static_cast<std::size_t>(range.part)];
        std::uint32_t partFolder = 0;
        std::uint32_t folder = 0;
        for (qsizetype i = range.begin; i < range.end; ++i) {
            Entry entry = part.entries_[Index(i)];
            // The test for the first entry matters: its folder may be 0, which partFolder already
            // holds, with no row added yet.
            if (i == range.begin || entry.folder != partFolder) {
                partFolder = entry.folder;
                folder = static_cast<std::uint32_t>(AddFolder(part.folders_[entry.folder]));
            }
            entry.folder = folder;
            // Block 2 of a part whose blocks begin at 3 here becomes block 5.
            entry.block += firstBlock[static_cast<std::size_t>(range.part)];
            entries_.push_back(entry);
        }
    }
    // Cleared only now, since the loop above still reads the parts' entries and folders.
    for (PathList& part : parts) part = PathList();
    lastFolderIndex_ = -1;
}

QStringView PathList::Tail(qsizetype i) const {
    const Entry& entry = entries_[Index(i)];
    return QStringView(blocks_[entry.block].data() + entry.start, entry.size & ~kFolderBit);
}

QStringView PathList::Name(qsizetype i) const {
    const QStringView tail = Tail(i);
    // For the folder tail "/src/" this takes 5 - 2 = 3 units from position 1.
    return tail.sliced(1, tail.size() - (IsFolder(i) ? 2 : 1));
}

QString PathList::Path(qsizetype i) const {
    const QString& folder = folders_[FolderOf(i)];
    const QStringView tail = Tail(i);
    // A folder path is empty only for entries named relative to the working folder.
    if (folder.isEmpty()) return tail.sliced(1).toString();
    QString path;
    path.reserve(folder.size() - 1 + tail.size());
    // Both sides carry the separator, so one goes: "/usr/" and "/lib" give "/usr/lib".
    path.append(QStringView(folder).chopped(1)).append(tail);
    return path;
}

QStringList PathList::Paths() const {
    QStringList paths;
    paths.reserve(size());
    for (qsizetype i = 0; i < size(); ++i) paths.append(Path(i));
    return paths;
}

// The result has one entry for each index in the order given: an index missing there drops its
// entry, and a repeated one doubles it.
void PathList::Reorder(const LargeVector<qsizetype>& order) {
    LargeVector<Entry> ordered;
    ordered.reserve(entries_.size());
    for (const qsizetype i : order) ordered.push_back(entries_[Index(i)]);
    entries_ = std::move(ordered);
}

std::size_t PathList::MemoryUse() const {
    std::size_t bytes = entries_.capacity() * sizeof(Entry);
    for (const LargeVector<char16_t>& block : blocks_) bytes += block.capacity() * 2;
    for (const QString& folder : folders_) bytes += static_cast<std::size_t>(folder.capacity()) * 2;
    return bytes;
}
