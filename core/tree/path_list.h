// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A list of paths that holds each folder's path once: a table of folders, and for each
// entry the folder that holds it and its own name. A listing of a million files in fifty
// thousand folders keeps fifty thousand folder paths and a million short names, not a
// million long strings.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <vector>

#include "platform/heap.h"

class PathList {
  public:
    // Adds the folder at Path, which ends in a separator unless it is empty, to the
    // table, and answers its index there. A folder added twice is held twice.
    int AddFolder(const QString& path);
    // Appends the entry Name (a name without separators) of the folder at index Folder;
    // the path of a folder entry ends in a separator.
    void Append(int folder, QStringView name, bool isFolder);
    // Appends the entry at Path, a folder when it ends in a separator, sharing the folder
    // of the entry appended last when it is the same.
    void AppendPath(const QString& path);
    static PathList FromPaths(const QStringList& paths);

    // Entries [Begin, End) of the list Part of a set of lists.
    struct Range {
        int part;
        qsizetype begin;
        qsizetype end;
    };
    // Appends the entries of Ranges, in their order, from Parts, taking the parts' names
    // over instead of copying them: the parts are left empty. Within a part, the entries
    // of one folder must lie next to one another, as a listing puts them.
    void AppendRanges(std::vector<PathList>&& parts, const std::vector<Range>& ranges);

    qsizetype size() const { return static_cast<qsizetype>(entries_.size()); }
    bool isEmpty() const { return entries_.empty(); }

    // The whole path of entry I, as the listing gave it.
    QString Path(qsizetype i) const;
    QString operator[](qsizetype i) const { return Path(i); }
    QStringList Paths() const;

    int FolderOf(qsizetype i) const { return static_cast<int>(entries_[Index(i)].folder); }
    const QString& FolderPath(int folder) const { return folders_[folder]; }
    int FolderCount() const { return static_cast<int>(folders_.size()); }
    bool IsFolder(qsizetype i) const { return (entries_[Index(i)].size & kFolderBit) != 0; }
    // The entry's own name, without separators.
    QStringView Name(qsizetype i) const;
    // The path from the separator before the name on: "/name", or "/name/" for a folder.
    // The whole path is the folder's path without its final separator, then this.
    QStringView Tail(qsizetype i) const;

    // Puts the entries in the order Order gives: entry i becomes the former Order[i].
    void Reorder(const LargeVector<qsizetype>& order);
    // Takes out the entries for whose index Remove answers true.
    template <typename Predicate>
    void RemoveIf(Predicate remove) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (!remove(static_cast<qsizetype>(i))) entries_[kept++] = entries_[i];
        }
        entries_.resize(kept);
    }

    // Heap memory held, in bytes.
    std::size_t MemoryUse() const;

  private:
    static constexpr std::uint32_t kFolderBit = 0x80000000u;
    // The names are held in blocks, each name in one: the first of this many code units,
    // each further one twice as long as the one before, up to the largest.
    static constexpr std::size_t kBlock = 32768;
    static constexpr std::size_t kLargestBlock = std::size_t{1} << 20;

    struct Entry {
        std::uint32_t folder;
        std::uint32_t block;
        std::uint32_t start;
        std::uint32_t size;  // of the tail, with kFolderBit for a folder
    };

    static std::size_t Index(qsizetype i) { return static_cast<std::size_t>(i); }

    QStringList folders_;
    LargeVector<Entry> entries_;
    std::vector<LargeVector<char16_t>> blocks_;
    QString lastFolder_;  // of AppendPath
    int lastFolderIndex_ = -1;
};
