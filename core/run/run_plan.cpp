// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/run_plan.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QHash>
#include <QSet>

#include "core/text/case_rules.h"
#include "core/text/names.h"
#include "core/text/path_separator.h"
#include "core/text/text.h"

namespace {

FsResult Error(FsStatus status, int error) {
    return {status, QString::fromLocal8Bit(std::strerror(error))};
}

struct Names;

// A folder of the overlay: the path it was reached by through the names on disk, with a
// final "/", which names it for the whole plan, and the folder on disk. A folder that
// the listing read is opened on disk only if the disk must be asked about it.
class OverlayFolder : public FolderHandle {
  public:
    OverlayFolder(Folder disk, QByteArray key) : key(std::move(key)), disk_(std::move(disk)) {}
    OverlayFolder(Folder parent, QByteArray diskName, QByteArray key)
        : key(std::move(key)), parent_(std::move(parent)), diskName_(std::move(diskName)) {}

    // The folder on disk, opened at the first call inside the nearest folder above it
    // that is open on disk, through the folders between them by name. Only this folder
    // is kept open: those between are closed again, so that a deep way holds no
    // descriptor for each of its folders.
    FsResult Disk(FileSystem& fileSystem, Folder* folder) const {
        if (!disk_) {
            std::vector<const OverlayFolder*> way;
            const OverlayFolder* open = this;
            for (; !open->disk_; open = &static_cast<const OverlayFolder&>(*open->parent_))
                way.push_back(open);
            Folder current = open->disk_;
            for (auto it = way.rbegin(); it != way.rend(); ++it) {
                Folder next;
                const FsResult opened = fileSystem.OpenSubfolder(current, (*it)->diskName_, &next);
                if (!opened.ok()) return opened;
                current = std::move(next);
            }
            disk_ = std::move(current);
        }
        *folder = disk_;
        return {};
    }

    QByteArray key;
    mutable Names* names = nullptr;  // once known

  private:
    mutable Folder disk_;
    Folder parent_;  // the overlay folder that holds this one, for opening it
    QByteArray diskName_;
};

const OverlayFolder& AsOverlay(const Folder& folder) {
    return static_cast<const OverlayFolder&>(*folder);
}

// An entry of a folder of the overlay: where its names lie in the folder's buffer (a name
// is at most a few hundred bytes, a folder's names together far less than 4 GB).
struct Slot {
    quint32 diskAt = 0;  // its name on disk
    quint32 nowAt = 0;   // its name now
    quint16 diskSize = 0;
    qint16 nowSize = -1;  // -1 once it is gone
    EntryKind kind = EntryKind::File;
    int mover = -1;    // the plan entry that renamed it; -1 for none
    quint32 hash = 0;  // of its name now, for the folder's table
};

// The hash of a name in a folder's table: eight bytes at a time, each word multiplied in,
// mixed at the end so that the low bits that pick a cell depend on every byte.
quint32 HashOfName(QByteArrayView name) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    const char* bytes = name.data();
    const std::size_t size = static_cast<std::size_t>(name.size());
    std::uint64_t hash = size * kMultiplier;
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, sizeof word);
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 29;
    }
    if (at < size) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + at, size - at);
        hash = (hash ^ word) * kMultiplier;
    }
    hash ^= hash >> 32;
    hash *= kMultiplier;
    hash ^= hash >> 29;
    return static_cast<quint32>(hash);
}

// A name as the folder compares it when it ignores case.
QString Folded(const QByteArray& name) {
    return FoldCase(NameForDisplay(name));
}

// The names of a folder of the overlay, held as small as a folder of a large library
// allows: every name once, back to back in one buffer (a name given by a rename is added
// after the others), each entry a few numbers, and a table of the entries by the hash of
// their names now.
class Names {
  public:
    // The arrays are taken from Memory.
    explicit Names(std::pmr::memory_resource* memory)
        : slots(memory), buffer_(memory), table_(memory) {}

    bool ignoresCase = false;
    FolderTraits traits;
    std::pmr::vector<Slot> slots;

    QByteArrayView DiskName(int slot) const {
        const Slot& s = At(slot);
        return QByteArrayView(buffer_.data() + s.diskAt, s.diskSize);
    }
    // Its name now; null once it is gone.
    QByteArrayView Name(int slot) const {
        const Slot& s = At(slot);
        if (s.nowSize < 0) return {};
        return QByteArrayView(buffer_.data() + s.nowAt, s.nowSize);
    }
    bool Present(int slot) const { return At(slot).nowSize >= 0; }
    int Count() const { return live_; }

    // Adds an entry as the listing found it.
    void Add(QByteArrayView name, EntryKind kind) {
        const auto at = static_cast<quint32>(buffer_.size());
        buffer_.insert(buffer_.end(), name.begin(), name.end());
        slots.push_back({at, at, static_cast<quint16>(name.size()),
                         static_cast<qint16>(name.size()), kind, -1, HashOfName(name)});
        Insert(static_cast<int>(slots.size()) - 1);
    }

    // The entry called exactly Name now, whose hash (HashOfName) is Hash; -1 for none.
    int Exact(QByteArrayView name, quint32 hash) const {
        if (table_.empty()) return -1;
        const std::size_t mask = table_.size() - 1;
        for (std::size_t cell = hash & mask;; cell = (cell + 1) & mask) {
            const int slot = table_[cell];
            if (slot == kEmpty) return -1;
            if (slot != kRemoved && At(slot).hash == hash && Name(slot) == name) return slot;
        }
    }
    int Exact(QByteArrayView name) const { return Exact(name, HashOfName(name)); }

    // Where the folder ignores case: its entries by their folded names now, made at the
    // first name that is not found as it is spelled.
    const QMultiHash<QString, int>& FoldedNames() const {
        if (!folded_) {
            folded_.emplace();
            folded_->reserve(live_);
            for (int slot = 0; slot < static_cast<int>(slots.size()); ++slot)
                if (Present(slot)) folded_->insert(Folded(Name(slot).toByteArray()), slot);
        }
        return *folded_;
    }

    // Records that the entry Slot is gone.
    void Gone(int slot) {
        Remove(slot);
        if (folded_) folded_->remove(Folded(Name(slot).toByteArray()), slot);
        slots[static_cast<std::size_t>(slot)].nowSize = -1;
    }

    // Records that the entry Slot is now called Now, whose hash (HashOfName) is Hash.
    void Renamed(int slot, QByteArrayView now, quint32 hash) {
        Remove(slot);
        if (folded_) folded_->remove(Folded(Name(slot).toByteArray()), slot);
        Slot& s = slots[static_cast<std::size_t>(slot)];
        if (now != Name(slot)) {
            // Room for as many names again as there are, so that a folder whose every
            // entry is renamed moves its buffer once.
            const auto size = static_cast<std::size_t>(now.size());
            if (buffer_.capacity() - buffer_.size() < size)
                buffer_.reserve(buffer_.size() * 2 + size);
            s.nowAt = static_cast<quint32>(buffer_.size());
            buffer_.insert(buffer_.end(), now.begin(), now.end());
        }
        s.nowSize = static_cast<qint16>(now.size());
        s.hash = hash;
        Insert(slot);
        if (folded_) folded_->insert(Folded(now.toByteArray()), slot);
    }

    // Room for Count entries whose names take Bytes, and for each of them to be renamed
    // once, so that adding them and renaming them moves nothing.
    void Reserve(std::size_t count, qsizetype bytes) {
        slots.reserve(count);
        buffer_.reserve(static_cast<std::size_t>(bytes) * 2);
        std::size_t size = 16;
        while (size < (count + 2) * 2) size *= 2;
        if (size > table_.size()) Rehash(-1, size);
    }

  private:
    static constexpr int kEmpty = -1;
    static constexpr int kRemoved = -2;

    const Slot& At(int slot) const { return slots[static_cast<std::size_t>(slot)]; }

    // Enters the present entry Slot in the table under its name now.
    void Insert(int slot) {
        if ((used_ + 1) * 4 >= table_.size() * 3) Rehash(slot);
        const std::size_t mask = table_.size() - 1;
        std::size_t cell = At(slot).hash & mask;
        while (table_[cell] >= 0) cell = (cell + 1) & mask;
        if (table_[cell] == kEmpty) ++used_;
        table_[cell] = slot;
        ++live_;
    }

    void Remove(int slot) {
        if (!Present(slot)) return;
        const std::size_t mask = table_.size() - 1;
        for (std::size_t cell = At(slot).hash & mask;; cell = (cell + 1) & mask) {
            if (table_[cell] == kEmpty) return;
            if (table_[cell] == slot) {
                table_[cell] = kRemoved;
                --live_;
                return;
            }
        }
    }

    // A table twice the entries present, or more, without the cells of removed ones;
    // Skip, about to be entered, is left for the caller.
    void Rehash(int skip, std::size_t least = 0) {
        std::size_t size = 16;
        while (size < static_cast<std::size_t>(live_ + 2) * 2 || size < least) size *= 2;
        table_.assign(size, kEmpty);
        used_ = 0;
        live_ = 0;
        for (int slot = 0; slot < static_cast<int>(slots.size()); ++slot) {
            if (!Present(slot) || slot == skip) continue;
            const std::size_t mask = size - 1;
            std::size_t cell = At(slot).hash & mask;
            while (table_[cell] != kEmpty) cell = (cell + 1) & mask;
            table_[cell] = slot;
            ++used_;
            ++live_;
        }
    }

    std::pmr::vector<char> buffer_;
    std::pmr::vector<int> table_;
    std::size_t used_ = 0;  // cells of the table not empty: entries and removed ones
    int live_ = 0;          // entries present
    mutable std::optional<QMultiHash<QString, int>> folded_;
};

// One entry of one folder of the overlay.
struct EntryKey {
    Names* folder = nullptr;
    int slot = -1;
};

// The disk as it would be after the renames made so far: every folder that the
// listing read, and every other folder once a rename touches it or its names are asked
// for, has its names kept in memory, as the disk held them then; the others are asked
// on disk.
class OverlayFileSystem : public FileSystem {
  public:
    explicit OverlayFileSystem(FileSystem& disk)
        : disk_(disk), listed_(&namesMemory_), folders_(&namesMemory_) {}

    // Takes the names of a folder that the listing read, at Path, while it is open. The
    // listing may call it from several threads at once; the names are kept aside until
    // ListingDone, so that the threads wait on one another no longer than a move takes.
    void AddListedFolder(const QByteArray& path, const Folder& disk,
                         std::vector<RawEntry> entries) {
        std::pair<QByteArray, Names> listed(path, NamesOfList(disk, std::move(entries)));
        const std::lock_guard<std::mutex> lock(listing_);
        listed_.push_back(std::move(listed));
    }
    // Enters the folders that the listing read, once it has ended.
    void ListingDone() {
        folders_.reserve(folders_.size() + listed_.size());
        for (auto& [path, names] : listed_) folders_.emplace(std::move(path), std::move(names));
        listed_.clear();
    }

    // The disk's open folder Disk, at Path, as a folder of the overlay.
    Folder Adopt(const Folder& disk, const QByteArray& path) {
        return std::make_shared<OverlayFolder>(disk, path.endsWith('/') ? path : path + '/');
    }

    FsResult OpenFolder(const QByteArray& path, Folder* folder) override {
        Folder disk;
        const FsResult opened = disk_.OpenFolder(path, &disk);
        if (opened.ok())
            *folder = std::make_shared<OverlayFolder>(disk, path.endsWith('/') ? path : path + '/');
        return opened;
    }

    FsResult OpenSubfolder(const Folder& parent, const QByteArray& name, Folder* folder) override {
        const OverlayFolder& overlay = AsOverlay(parent);
        QByteArray diskName = name;
        // A folder whose names are not known (the listing could not read it, and no
        // rename has touched it) answers as the disk does, even where it may be searched
        // but not read.
        if (name != "." && name != ".." && Touched(overlay)) {
            Names* names = nullptr;
            const FsResult read = NamesOf(overlay, &names);
            if (!read.ok()) return read;
            const int found = Find(*names, name);
            if (found < 0) return Error(FsStatus::NotFound, ENOENT);
            const Slot& slot = names->slots[static_cast<std::size_t>(found)];
            diskName = names->DiskName(found).toByteArray();
            QByteArray key = overlay.key + diskName + '/';
            // A folder that the listing read is known without opening it.
            if (const auto listed = folders_.find(key); listed != folders_.end()) {
                if (slot.kind != EntryKind::Folder) return Error(FsStatus::NotFolder, ENOTDIR);
                auto known = std::make_shared<OverlayFolder>(parent, diskName, std::move(key));
                known->names = &listed->second;
                *folder = std::move(known);
                return {};
            }
        }
        Folder parentDisk;
        const FsResult reached = overlay.Disk(disk_, &parentDisk);
        if (!reached.ok()) return reached;
        Folder disk;
        const FsResult opened = disk_.OpenSubfolder(parentDisk, diskName, &disk);
        if (opened.ok())
            *folder = std::make_shared<OverlayFolder>(disk, overlay.key + diskName + '/');
        return opened;
    }

    FsResult ListEntries(const Folder& folder, std::vector<RawEntry>* entries) override {
        const OverlayFolder& overlay = AsOverlay(folder);
        if (!Touched(overlay)) {
            Folder disk;
            const FsResult reached = overlay.Disk(disk_, &disk);
            return reached.ok() ? disk_.ListEntries(disk, entries) : reached;
        }
        Names* names = nullptr;
        const FsResult read = NamesOf(overlay, &names);
        if (!read.ok()) return read;
        entries->clear();
        entries->reserve(static_cast<std::size_t>(names->Count()));
        for (int slot = 0; slot < static_cast<int>(names->slots.size()); ++slot) {
            if (names->Present(slot))
                entries->push_back({names->Name(slot).toByteArray(),
                                    names->slots[static_cast<std::size_t>(slot)].kind});
        }
        return {};
    }

    FsResult Lookup(const Folder& folder, const QByteArray& name, EntryKind* kind) override {
        const OverlayFolder& overlay = AsOverlay(folder);
        if (!Touched(overlay)) {
            Folder disk;
            const FsResult reached = overlay.Disk(disk_, &disk);
            return reached.ok() ? disk_.Lookup(disk, name, kind) : reached;
        }
        Names* names = nullptr;
        const FsResult read = NamesOf(overlay, &names);
        if (!read.ok()) return read;
        const int found = Find(*names, name);
        if (found < 0) return Error(FsStatus::NotFound, ENOENT);
        *kind = names->slots[static_cast<std::size_t>(found)].kind;
        return {};
    }

    FsResult RenameNoReplace(const Folder& folder, const QByteArray& from,
                             const QByteArray& to) override {
        return Move(folder, from, to, false);
    }

    FsResult Rename(const Folder& folder, const QByteArray& from, const QByteArray& to) override {
        return Move(folder, from, to, true);
    }

    // A second name followed by the removal of the first, as the rename makes them: in
    // memory, one move that refuses to replace, and a removal that has nothing to do.
    FsResult Link(const Folder& folder, const QByteArray& from, const QByteArray& to) override {
        return Move(folder, from, to, false);
    }
    FsResult Unlink(const Folder&, const QByteArray&) override { return {}; }

    FolderTraits TraitsOf(const Folder& folder) override {
        const OverlayFolder& overlay = AsOverlay(folder);
        Names* names = nullptr;
        if (Touched(overlay) && NamesOf(overlay, &names).ok()) return names->traits;
        Folder disk;
        if (overlay.Disk(disk_, &disk).ok()) return disk_.TraitsOf(disk);
        FolderTraits unknown;  // as for a folder whose file system cannot be told
        unknown.losesFolderContents = true;
        return unknown;
    }

    // Forgets the last rename and the last conflict, before the next request.
    void ClearLastEvents() {
        lastMoved_.reset();
        lastConflict_.reset();
        lastConflictMoved_ = false;
    }
    // Records that the plan entry Index moved the entry of the last rename.
    void NoteLastMover(int index) {
        if (lastMoved_) SlotOf(*lastMoved_).mover = index;
    }
    // The plan entry that moved the entry that last refused to give up its name; -1
    // when none did.
    int LastConflictMover() const { return lastConflict_ ? SlotOf(*lastConflict_).mover : -1; }
    // Whether an entry last refused to give up its name to another, and whether it has
    // that name through a rename of the plan.
    bool HadConflict() const { return lastConflict_.has_value(); }
    bool LastConflictMoved() const { return lastConflictMoved_; }

  private:
    static Slot& SlotOf(const EntryKey& key) {
        return key.folder->slots[static_cast<std::size_t>(key.slot)];
    }

    bool Touched(const OverlayFolder& folder) const {
        return folder.names != nullptr || folders_.count(folder.key) != 0;
    }

    // Whether the file system of a folder finds names ignoring case: it does when a
    // name's other spelling, absent from the listing, answers a lookup.
    bool IgnoresCase(const Folder& disk, const Names& names) {
        for (int slot = 0; slot < static_cast<int>(names.slots.size()); ++slot) {
            const QString text = NameForDisplay(names.Name(slot).toByteArray());
            QString other = UpperText(text);
            if (other == text) other = LowerText(text);
            if (other == text) continue;
            const QByteArray spelling = EncodeName(other);
            if (names.Exact(spelling) >= 0) continue;
            EntryKind kind = EntryKind::File;
            return disk_.Lookup(disk, spelling, &kind).ok();
        }
        return false;
    }

    // The names of the open folder Disk, whose entries are List.
    Names NamesOfList(const Folder& disk, std::vector<RawEntry> list) {
        Names names(&namesMemory_);
        qsizetype bytes = 0;
        for (const RawEntry& entry : list) bytes += entry.name.size();
        names.Reserve(list.size(), bytes);
        for (const RawEntry& entry : list) names.Add(entry.name, entry.kind);
        list = {};
        names.ignoresCase = IgnoresCase(disk, names);
        names.traits = disk_.TraitsOf(disk);
        return names;
    }

    FsResult NamesOf(const OverlayFolder& folder, Names** names) {
        if (folder.names != nullptr) {
            *names = folder.names;
            return {};
        }
        auto it = folders_.find(folder.key);
        if (it == folders_.end()) {
            Folder disk;
            FsResult read = folder.Disk(disk_, &disk);
            std::vector<RawEntry> list;
            if (read.ok()) read = disk_.ListEntries(disk, &list);
            if (!read.ok()) return read;
            it = folders_.emplace(folder.key, NamesOfList(disk, std::move(list))).first;
        }
        folder.names = &it->second;
        *names = folder.names;
        return {};
    }

    // The entry that answers to Name; of several that do ignoring case, the first listed.
    // -1 for none.
    static int Find(const Names& names, const QByteArray& name) {
        return Find(names, name, HashOfName(name));
    }
    static int Find(const Names& names, const QByteArray& name, quint32 hash) {
        const int exact = names.Exact(name, hash);
        if (exact >= 0 || !names.ignoresCase) return exact;
        const QMultiHash<QString, int>& folded = names.FoldedNames();
        const QString key = Folded(name);
        int first = -1;
        for (auto it = folded.constFind(key); it != folded.constEnd() && it.key() == key; ++it)
            if (first < 0 || it.value() < first) first = it.value();
        return first;
    }

    FsResult Move(const Folder& folder, const QByteArray& from, const QByteArray& to,
                  bool replace) {
        const OverlayFolder& overlay = AsOverlay(folder);
        Names* names = nullptr;
        const FsResult read = NamesOf(overlay, &names);
        if (!read.ok()) return read;
        const int refused = names->traits.changeRefused;
        if (refused == EROFS) return Error(FsStatus::Failed, refused);
        const int source = Find(*names, from);
        if (source < 0) return Error(FsStatus::NotFound, ENOENT);
        const quint32 toHash = HashOfName(to);
        const int target = Find(*names, to, toHash);
        if (target >= 0 && target != source && !replace) {
            lastConflict_ = EntryKey{names, target};
            lastConflictMoved_ = names->DiskName(target) != names->Name(target);
            return Error(FsStatus::Exists, EEXIST);
        }
        if (target >= 0 && !replace)
            return Error(FsStatus::Exists, EEXIST);  // the entry itself, ignoring case
        // A folder the process may not change refuses, as the system does, once the
        // names are looked up (a name taken says so first); a read-only mount refuses
        // before.
        if (refused != 0) return Error(FsStatus::Failed, refused);
        if (target >= 0 && target != source) names->Gone(target);
        names->Renamed(source, to, toHash);
        lastMoved_ = EntryKey{names, source};
        return {};
    }

    FileSystem& disk_;
    // Where every folder's names are kept, and the tables of the folders: those of a large
    // library take tens of megabytes, in large pages rather than in a small page each.
    LargePageArena namesMemory_;
    std::mutex listing_;  // over listed_, while the listing adds to it
    std::pmr::vector<std::pair<QByteArray, Names>> listed_;
    // By the key of the folder; a node map, so that an entry's Names stays where it is.
    std::pmr::unordered_map<QByteArray, Names> folders_;
    std::optional<EntryKey> lastMoved_;
    std::optional<EntryKey> lastConflict_;
    bool lastConflictMoved_ = false;
};

// Records the plan as the engine makes it, with what the overlay saw of each request.
class PlanListener : public RunListener {
  public:
    PlanListener(OverlayFileSystem& overlay, const RunLists& lists, bool keepEntries,
                 RunListener* follower)
        : overlay_(overlay), lists_(lists), keepEntries_(keepEntries), follower_(follower) {}

    void PhaseStarted(RunPhase phase) override {
        listedBefore_ = phase == RunPhase::Files ? 0 : static_cast<int>(lists_.files.size());
    }
    void EntryStarted(int index, int last, int progress) override {
        overlay_.ClearLastEvents();
        listed_ = listedBefore_ + index;
        if (follower_ != nullptr) follower_->EntryStarted(index, last, progress);
    }
    bool FollowsEntries() override { return keepEntries_; }
    void EntryFinishedIn(const QString& folderNow, QStringView name, QStringView, bool folder,
                         const RenameResult& result) override {
        PlannedEntry entry;
        entry.listed = listed_;
        entry.outcome = result.outcome;
        entry.code = result.code;
        // Only what few entries have is kept beside: a path that is not the listed one,
        // because a folder above was renamed before its turn.
        const bool moved = Moved(folderNow);
        if (moved || !result.systemText.isEmpty() || !result.holder.isEmpty()) {
            QString path;
            if (moved) {
                path.reserve(folderNow.size() + name.size() + 1);
                path.append(folderNow).append(name);
                if (folder) path.append(kPathSeparator);
            }
            entry.detail = static_cast<int>(details.size());
            details.push_back({path, result.systemText, result.holder});
        }
        if (result.outcome == RenameOutcome::Renamed) {
            overlay_.NoteLastMover(static_cast<int>(entries.size()));
        } else if (result.outcome == RenameOutcome::Failed && overlay_.HadConflict()) {
            if (overlay_.LastConflictMoved()) {
                entry.conflict = NameConflict::TakenInRun;
                entry.takenBy = overlay_.LastConflictMover();
            } else {
                entry.conflict = NameConflict::ExistsOnDisk;
            }
        }
        entries.push_back(entry);
    }
    void PhaseEnded(RunPhase) override {}
    bool StopRequested() override { return follower_ != nullptr && follower_->StopRequested(); }

    LargeVector<PlannedEntry> entries;
    std::vector<PlannedDetail> details;

  private:
    // Whether the folder of the entry in hand is at FolderNow at its turn, not where the
    // list holds it. The entries of one folder come one after the other, with the same
    // text of the folder until a rename above it: that folder is compared once.
    bool Moved(const QString& folderNow) {
        qsizetype index = 0;
        const PathList* list = ListAt(lists_, listed_, &index);
        if (list == nullptr) return true;
        const int listFolder = list->FolderOf(index);
        if (list != movedList_ || listFolder != movedFolder_ ||
            folderNow.constData() != movedNow_.constData() ||
            folderNow.size() != movedNow_.size()) {
            movedList_ = list;
            movedFolder_ = listFolder;
            movedNow_ = folderNow;  // kept, so that its text stays where it is
            moved_ = list->FolderPath(listFolder) != folderNow;
        }
        return moved_;
    }

    OverlayFileSystem& overlay_;
    const RunLists& lists_;
    bool keepEntries_;
    RunListener* follower_;
    int listedBefore_ = 0;  // the entries of the lists before the phase in hand
    int listed_ = -1;       // the place in the lists of the entry in hand
    // What Moved answered last, and for which folder.
    const PathList* movedList_ = nullptr;
    int movedFolder_ = -1;
    QString movedNow_;
    bool moved_ = false;
};

}  // namespace

const PathList* ListAt(const RunLists& lists, int listed, qsizetype* index) {
    const qsizetype files = lists.files.size();
    if (listed < 0) return nullptr;
    if (listed < files) {
        *index = listed;
        return &lists.files;
    }
    if (listed - files < lists.folders.size()) {
        *index = listed - files;
        return &lists.folders;
    }
    return nullptr;
}

const PathList* ListedIn(const RunPlan& plan, const PlannedEntry& entry, qsizetype* index) {
    return ListAt(plan.lists, entry.listed, index);
}

QString ListedPath(const RunPlan& plan, const PlannedEntry& entry) {
    qsizetype index = 0;
    if (const PathList* list = ListedIn(plan, entry, &index)) return list->Path(index);
    return entry.detail >= 0 ? plan.details[static_cast<std::size_t>(entry.detail)].path
                             : QString();
}

bool IsPlannedFolder(const RunPlan& plan, const PlannedEntry& entry) {
    qsizetype index = 0;
    const PathList* list = ListedIn(plan, entry, &index);
    return list != nullptr ? list->IsFolder(index)
                           : ListedPath(plan, entry).endsWith(kPathSeparator);
}

QString PlannedNewName(const RunPlan& plan, const PlannedEntry& entry) {
    qsizetype index = 0;
    const PathList* list = ListedIn(plan, entry, &index);
    QString name;
    if (list != nullptr) {
        name = list->Name(index).toString();
    } else {
        const QString path = ListedPath(plan, entry);
        const QStringView whole = QStringView(path).chopped(path.endsWith(kPathSeparator));
        name = whole.sliced(whole.lastIndexOf(kPathSeparator) + 1).toString();
    }
    QString changed;
    if (!CaseChangedNameInto(name, plan.mode, IsPlannedFolder(plan, entry), &changed, plan.part))
        return name;
    return changed;
}

RenameResult ResultOf(const RunPlan& plan, const PlannedEntry& entry) {
    RenameResult result{entry.outcome, entry.code, {}, {}};
    if (entry.detail >= 0) {
        const PlannedDetail& detail = plan.details[static_cast<std::size_t>(entry.detail)];
        result.systemText = detail.systemText;
        result.holder = detail.holder;
    }
    return result;
}

EntryOutcome OutcomeOf(const RunPlan& plan, const PlannedEntry& entry) {
    EntryOutcome outcome;
    if (entry.detail >= 0) outcome.path = plan.details[static_cast<std::size_t>(entry.detail)].path;
    if (outcome.path.isEmpty()) outcome.path = ListedPath(plan, entry);
    const bool folder = IsPlannedFolder(plan, entry);
    const qsizetype last = outcome.path.size() - (folder ? 2 : 1);
    const qsizetype parent = last < 0 ? 0 : outcome.path.lastIndexOf(kPathSeparator, last) + 1;
    outcome.newPath = outcome.path.left(parent) + PlannedNewName(plan, entry);
    if (folder) outcome.newPath.append(kPathSeparator);
    outcome.result = ResultOf(plan, entry);
    return outcome;
}

RunPlan PlanCaseChange(const RunRequest& request, FileSystem& disk, const Environment& environment,
                       Threads& threads, PlanEntries entries, RunListener* follower) {
    RunPlan plan;
    plan.folder = request.folder;
    plan.mode = request.mode;
    plan.part = request.part;
    OverlayFileSystem overlay(disk);
    // The second names that the run removes before its first rename, finishing the moves an
    // interrupted run left half done, are gone from the folders the plan foretells in.
    QSet<QByteArray> gone;
    for (const QString& path : request.secondNames) gone.insert(EncodeName(path));
    plan.lists = ListRun(
        request, disk, environment, threads,
        [&overlay, &gone](const QByteArray& path, const Folder& folder,
                          std::vector<RawEntry> entries) {
            if (!gone.isEmpty()) {
                std::erase_if(entries, [&](const RawEntry& entry) {
                    return gone.contains(path + entry.name);
                });
            }
            overlay.AddListedFolder(path, folder, std::move(entries));
        },
        follower);
    if (plan.lists.stopped) {
        plan.report.stopped = true;
        return plan;
    }
    overlay.ListingDone();
    PlanListener listener(overlay, plan.lists, entries == PlanEntries::Kept, follower);
    if (entries == PlanEntries::Kept) {
        listener.entries.reserve(
            static_cast<std::size_t>(plan.lists.files.size() + plan.lists.folders.size()));
    }
    // The engine works in the overlay's own folders: the chosen folder, when the request
    // brought it open, is taken over as one.
    RunRequest overlaid = request;
    if (request.top) overlaid.top = overlay.Adopt(request.top, EncodeName(request.folder));
    plan.report = RunCaseChange(overlaid, listener, overlay, environment, threads, &plan.lists);
    plan.entries = std::move(listener.entries);
    plan.details = std::move(listener.details);
    return plan;
}
