// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tree/listing.h"

#include "core/text/names.h"
#include "core/text/path_separator.h"
#include "core/text/wildcard.h"
#include "core/tree/folder_way.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace {

// What the listing tells about one entry.
struct Attributes {
    bool directory = false;  // a folder, or a link that leads to one
    bool hidden = false;     // the name begins with "."
    bool system = false;     // never set on this system
    bool device = false;     // a character or block device, a FIFO or a socket
    bool link = false;       // a symbolic link, whatever it leads to
};

Attributes AttributesOf(const RawEntry& entry) {
    Attributes attributes;
    attributes.directory = entry.kind == EntryKind::Folder || entry.kind == EntryKind::LinkToFolder;
    attributes.hidden = entry.name.startsWith('.');
    attributes.device = entry.kind == EntryKind::Device;
    attributes.link = entry.kind == EntryKind::Link || entry.kind == EntryKind::LinkToFolder;
    return attributes;
}

// A pattern of entries to leave out or to take in: its text split at "/"; matched against
// the name alone when it is one part, otherwise part by part against the path below the top
// folder. A final "/" makes it match folders only.
struct Exclusion {
    QStringList parts;
    bool path = false;  // holds a "/" before its end
    bool foldersOnly = false;
};

std::vector<Exclusion> ExclusionsOf(const QStringList& patterns) {
    std::vector<Exclusion> exclusions;
    for (const QString& pattern : patterns) {
        QStringView text(pattern);
        Exclusion exclusion;
        exclusion.foldersOnly = text.endsWith(kPathSeparator);
        while (text.endsWith(kPathSeparator)) text.chop(1);
        if (text.isEmpty()) continue;  // matches no name
        exclusion.path = text.contains(kPathSeparator);
        for (const QStringView part : text.tokenize(kPathSeparator, Qt::SkipEmptyParts))
            exclusion.parts.append(part.toString());
        exclusions.push_back(std::move(exclusion));
    }
    return exclusions;
}

}  // namespace

PatternFault FaultOfPattern(const QString& pattern, const QString& folder) {
    const QList<QStringView> parts =
        QStringView(pattern).tokenize(kPathSeparator, Qt::SkipEmptyParts).toContainer();
    if (parts.isEmpty()) return PatternFault::Empty;
    for (const QStringView part : parts) {
        if (part == u"." || part == u"..") return PatternFault::DotParts;
    }
    const QString inside = folder.endsWith(kPathSeparator) ? folder : folder + kPathSeparator;
    if (pattern.startsWith(kPathSeparator) && (pattern + kPathSeparator).startsWith(inside))
        return PatternFault::PathOfFolder;
    return PatternFault::None;
}

namespace {

// Whether the entry at Relative (its path below the top folder, without a final
// separator), whose own name is its last part, matches one of Exclusions (patterns to leave
// out, or to take in).
bool Excluded(const std::vector<Exclusion>& exclusions, QStringView relative, bool folder) {
    for (const Exclusion& exclusion : exclusions) {
        if (exclusion.foldersOnly && !folder) continue;
        if (!exclusion.path) {
            const qsizetype slash = relative.lastIndexOf(kPathSeparator);
            if (MatchesMask(relative.sliced(slash + 1), exclusion.parts.front())) return true;
            continue;
        }
        qsizetype part = 0;
        bool matches = true;
        for (const QStringView name : relative.tokenize(kPathSeparator, Qt::SkipEmptyParts)) {
            if (part == exclusion.parts.size() || !MatchesMask(name, exclusion.parts[part])) {
                matches = false;
                break;
            }
            ++part;
        }
        if (matches && part == exclusion.parts.size()) return true;
    }
    return false;
}

// The listener of a walk, shared by its threads: asked and told one thread at a time.
class Follower {
  public:
    explicit Follower(ListingListener& listener) : listener_(listener) {}

    // Whether the walk is to stop, asking the listener until it says so.
    bool Stopped() {
        if (stopped_.load(std::memory_order_relaxed)) return true;
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!stopped_ && listener_.StopRequested()) stopped_ = true;
        return stopped_;
    }
    // A folder of Entries entries was read.
    void Read(std::size_t entries) {
        if (entries == 0) return;
        const std::lock_guard<std::mutex> lock(mutex_);
        read_ += static_cast<qint64>(entries);
        listener_.EntriesRead(read_);
    }
    bool WasStopped() const { return stopped_; }

  private:
    ListingListener& listener_;
    std::mutex mutex_;
    std::atomic<bool> stopped_ = false;
    qint64 read_ = 0;
};

// The walk's fixed arguments and its results.
struct Walk {
    QString mask;
    bool recursive;
    bool skipSystem;
    bool skipHidden;
    bool skipDevices;
    PathList* files;    // where the files go; null when they are not wanted
    PathList* folders;  // where the folders go; null when they are not wanted
    ListingProblems* problems;
    FileSystem& fileSystem;
    Threads& threads;
    const FolderRead* folderRead = nullptr;
    std::vector<Exclusion> exclusions = {};
    // When not empty, only the entries that match one of these are listed; every folder
    // is still walked into.
    std::vector<Exclusion> inclusions = {};
    qsizetype topLength = 0;  // of the top folder's path with its final separator
    Follower* follower = nullptr;
};

// Whether the walk is to stop before it reads another folder.
bool Stopped(const Walk& walk) {
    return walk.follower != nullptr && walk.follower->Stopped();
}

bool LeftOut(const Walk& walk, const Attributes& attributes) {
    return (walk.skipSystem && attributes.system) || (walk.skipHidden && attributes.hidden) ||
           (walk.skipDevices && attributes.device);
}

// The list an entry goes to, or null.
PathList* ListOf(const Walk& walk, const Attributes& attributes) {
    return attributes.directory ? walk.folders : walk.files;
}

// Whether the entry at Relative (as Excluded) is one the inclusions take in.
bool Included(const Walk& walk, QStringView relative, bool folder) {
    return walk.inclusions.empty() || Excluded(walk.inclusions, relative, folder);
}

bool WalkedInto(const Walk& walk, const Attributes& attributes) {
    return walk.recursive && attributes.directory && !attributes.link;
}

void ReportUnreadable(const Walk& walk, const QString& folder, const FsResult& result) {
    if (walk.problems != nullptr)
        walk.problems->unreadableFolders.append({EncodeName(folder), result.message});
}

// A folder of the walk whose subfolders are still to be walked into.
struct Pending {
    struct Subfolder {
        QString path;  // with a final separator
        QByteArray raw;
    };
    std::vector<Subfolder> subfolders;
    std::size_t next = 0;
};

// Adds the entries of the open folder Handle, whose path is Folder, and answers the
// subfolders to walk into next.
Pending Read(const Walk& walk, const Folder& handle, const QString& folder) {
    std::vector<RawEntry> raw;
    const FsResult listed = walk.fileSystem.ListEntries(handle, &raw);
    if (!listed.ok()) ReportUnreadable(walk, folder, listed);
    if (walk.follower != nullptr) walk.follower->Read(raw.size());
    const QString prefix = AddBackslash(folder);
    Pending pending;
    // Each list holds the folder once, added at its first entry there.
    int fileFolder = -1;
    int folderFolder = -1;
    // The entry's path, its name decoded straight onto the folder's; its memory serves
    // every entry.
    QString path;
    path.reserve(prefix.size() + 256);
    for (const RawEntry& rawEntry : raw) {
        const Attributes attributes = AttributesOf(rawEntry);
        if (LeftOut(walk, attributes)) continue;
        path.truncate(0);
        path.append(prefix);
        if (!AppendDecodedName(rawEntry.name, &path)) {
            const QString relative = prefix.sliced(walk.topLength) + NameForDisplay(rawEntry.name);
            if (!walk.exclusions.empty() &&
                Excluded(walk.exclusions, relative, attributes.directory))
                continue;
            const bool wanted = ListOf(walk, attributes) != nullptr &&
                                MatchesMask(NameForDisplay(rawEntry.name), walk.mask) &&
                                Included(walk, relative, attributes.directory);
            if (walk.problems != nullptr && (wanted || WalkedInto(walk, attributes)))
                walk.problems->undecodableNames.append(EncodeName(prefix) + rawEntry.name);
            continue;
        }
        const QStringView relative = QStringView(path).sliced(walk.topLength);
        if (!walk.exclusions.empty() && Excluded(walk.exclusions, relative, attributes.directory))
            continue;
        PathList* list = ListOf(walk, attributes);
        const QStringView name = QStringView(path).sliced(prefix.size());
        if (list != nullptr && MatchesMask(name, walk.mask) &&
            Included(walk, relative, attributes.directory)) {
            int& index = attributes.directory ? folderFolder : fileFolder;
            if (index < 0) index = list->AddFolder(prefix);
            list->Append(index, name, attributes.directory);
        }
        if (WalkedInto(walk, attributes)) {
            // Its own text, no longer than the path: the entry's text keeps room to spare.
            QString subfolder;
            subfolder.reserve(path.size() + 1);
            subfolder.append(path).append(kPathSeparator);
            pending.subfolders.push_back({std::move(subfolder), rawEntry.name});
        }
    }
    if (listed.ok() && walk.folderRead != nullptr && *walk.folderRead)
        (*walk.folderRead)(EncodeName(prefix), handle, std::move(raw));
    return pending;
}

// Walks on from the folders of First, read from the open folder Top, whose path is
// Folder, depth first. The folders above the one being read are held in a FolderWay, so
// that a tree deeper than the process may hold descriptors is walked whole; the walk's
// own stack is on the heap.
void WalkFrom(const Walk& walk, const Folder& top, Pending first) {
    FolderWay way(walk.fileSystem, top);
    std::vector<Pending> stack;
    stack.push_back(std::move(first));
    while (!stack.empty()) {
        Pending& pending = stack.back();
        if (pending.next == pending.subfolders.size()) {
            stack.pop_back();
            continue;
        }
        if (Stopped(walk)) return;
        const Pending::Subfolder subfolder = std::move(pending.subfolders[pending.next++]);
        way.Ascend(stack.size() - 1);
        Folder handle;
        FsResult opened = way.Descend(subfolder.raw);
        if (opened.ok()) opened = way.Deepest(&handle);
        if (!opened.ok()) {
            ReportUnreadable(walk, subfolder.path, opened);
            continue;
        }
        stack.push_back(Read(walk, handle, subfolder.path));
    }
}

// How many threads read a tree at once: one where the file system allows no more.
unsigned WalkThreads(const FileSystem& fileSystem) {
    if (!fileSystem.AllowsConcurrentCalls()) return 1;
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

// Walks the subtrees of Subfolders, the subfolders of the open folder Top, on Threads
// threads, each subtree whole on one, and appends what they find in the order of a walk
// on one thread: the first subtree's entries and problems, then the next one's.
void WalkSubtrees(const Walk& walk, const Folder& top, std::vector<Pending::Subfolder> subfolders,
                  unsigned threads) {
    // What one thread found, and where each subtree's part of it lies.
    struct Part {
        PathList files;
        PathList folders;
        ListingProblems problems;
    };
    struct Span {
        int part = 0;
        qsizetype files[2] = {};
        qsizetype folders[2] = {};
        qsizetype unreadable[2] = {};
        qsizetype undecodable[2] = {};
    };
    std::vector<Part> parts(threads);
    std::vector<Span> spans(subfolders.size());
    std::atomic<std::size_t> next = 0;
    const auto work = [&](int index) {
        Part& part = parts[static_cast<std::size_t>(index)];
        Walk own = walk;
        own.files = walk.files != nullptr ? &part.files : nullptr;
        own.folders = walk.folders != nullptr ? &part.folders : nullptr;
        own.problems = walk.problems != nullptr ? &part.problems : nullptr;
        for (std::size_t i; (i = next++) < subfolders.size() && !Stopped(own);) {
            Span& span = spans[i];
            span = {index,
                    {part.files.size()},
                    {part.folders.size()},
                    {part.problems.unreadableFolders.size()},
                    {part.problems.undecodableNames.size()}};
            const Pending::Subfolder& subfolder = subfolders[i];
            Folder handle;
            const FsResult opened = walk.fileSystem.OpenSubfolder(top, subfolder.raw, &handle);
            if (opened.ok())
                WalkFrom(own, handle, Read(own, handle, subfolder.path));
            else
                ReportUnreadable(own, subfolder.path, opened);
            span.files[1] = part.files.size();
            span.folders[1] = part.folders.size();
            span.unreadable[1] = part.problems.unreadableFolders.size();
            span.undecodable[1] = part.problems.undecodableNames.size();
        }
    };
    // A helper the system will not start leaves its subtrees to the others.
    std::vector<std::thread> helpers;
    for (unsigned index = 1; index < threads; ++index) {
        std::thread helper = walk.threads.Start([&work, index] { work(static_cast<int>(index)); });
        if (!helper.joinable()) break;
        helpers.push_back(std::move(helper));
    }
    work(0);
    for (std::thread& helper : helpers) helper.join();

    std::vector<PathList::Range> fileRanges;
    std::vector<PathList::Range> folderRanges;
    for (const Span& span : spans) {
        fileRanges.push_back({span.part, span.files[0], span.files[1]});
        folderRanges.push_back({span.part, span.folders[0], span.folders[1]});
        if (walk.problems == nullptr) continue;
        const ListingProblems& found = parts[static_cast<std::size_t>(span.part)].problems;
        walk.problems->unreadableFolders.append(found.unreadableFolders.sliced(
            span.unreadable[0], span.unreadable[1] - span.unreadable[0]));
        walk.problems->undecodableNames.append(found.undecodableNames.sliced(
            span.undecodable[0], span.undecodable[1] - span.undecodable[0]));
    }
    const auto take = [&parts](PathList Part::*list) {
        std::vector<PathList> lists;
        for (Part& part : parts) lists.push_back(std::move(part.*list));
        return lists;
    };
    if (walk.files != nullptr) walk.files->AppendRanges(take(&Part::files), fileRanges);
    if (walk.folders != nullptr) walk.folders->AppendRanges(take(&Part::folders), folderRanges);
}

// Walks the tree below the open folder Top, whose path is Folder: its own entries first,
// then its subtrees, on several threads where the file system allows it.
void Collect(const Walk& walk, const Folder& top, const QString& folder) {
    Pending first = Read(walk, top, folder);
    const unsigned threads = WalkThreads(walk.fileSystem);
    if (threads < 2 || first.subfolders.size() < 2) {
        WalkFrom(walk, top, std::move(first));
        return;
    }
    WalkSubtrees(walk, top, std::move(first.subfolders), threads);
}

void Start(Walk walk, const QString& folder, const Folder& top = {}) {
    if (Stopped(walk)) return;
    walk.topLength = AddBackslash(folder).size();
    Folder handle = top;
    if (!handle) {
        const FsResult opened = walk.fileSystem.OpenFolder(
            folder.isEmpty() ? QByteArray(".") : EncodeName(folder), &handle);
        if (!opened.ok()) {
            ReportUnreadable(walk, folder, opened);
            return;
        }
    }
    Collect(walk, handle, folder);
}

}  // namespace

TStringArray ListFiles(const QString& folder, const QString& mask, bool recursive, bool skipSystem,
                       bool skipHidden, bool skipDevices, ListingProblems* problems,
                       FileSystem& fileSystem, Threads& threads) {
    PathList entries;
    Start({mask, recursive, skipSystem, skipHidden, skipDevices, &entries, nullptr, problems,
           fileSystem, threads},
          folder);
    return entries.Paths();
}

TStringArray ListFolders(const QString& folder, const QString& mask, bool recursive,
                         bool skipSystem, bool skipHidden, bool skipDevices,
                         ListingProblems* problems, FileSystem& fileSystem, Threads& threads) {
    PathList entries;
    Start({mask, recursive, skipSystem, skipHidden, skipDevices, nullptr, &entries, problems,
           fileSystem, threads},
          folder);
    return entries.Paths();
}

void ListFilesAndFolders(const QString& folder, const QString& mask, bool recursive,
                         bool skipSystem, bool skipHidden, bool skipDevices, TStringArray* files,
                         TStringArray* folders, ListingProblems* problems, FileSystem& fileSystem,
                         Threads& threads, const FolderRead& folderRead, const Folder& top,
                         const QStringList& exclude, const QStringList& include) {
    PathList fileList;
    PathList folderList;
    ListFilesAndFolders(folder, mask, recursive, skipSystem, skipHidden, skipDevices,
                        files != nullptr ? &fileList : nullptr,
                        folders != nullptr ? &folderList : nullptr, problems, fileSystem, threads,
                        folderRead, top, exclude, nullptr, include);
    if (files != nullptr) *files = fileList.Paths();
    if (folders != nullptr) *folders = folderList.Paths();
}

bool ListFilesAndFolders(const QString& folder, const QString& mask, bool recursive,
                         bool skipSystem, bool skipHidden, bool skipDevices, PathList* files,
                         PathList* folders, ListingProblems* problems, FileSystem& fileSystem,
                         Threads& threads, const FolderRead& folderRead, const Folder& top,
                         const QStringList& exclude, ListingListener* listener,
                         const QStringList& include) {
    std::optional<Follower> follower;
    if (listener != nullptr) follower.emplace(*listener);
    Start({mask, recursive, skipSystem, skipHidden, skipDevices, files, folders, problems,
           fileSystem, threads, &folderRead, ExclusionsOf(exclude), ExclusionsOf(include), 0,
           follower ? &*follower : nullptr},
          folder, top);
    return !follower || !follower->WasStopped();
}
