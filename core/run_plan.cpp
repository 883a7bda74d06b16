// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run_plan.h"

#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QHash>

#include "core/case_rules.h"
#include "core/names.h"
#include "core/text.h"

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

// An entry of a folder of the overlay.
struct Slot {
    QByteArray diskName;
    QByteArray name;  // now
    EntryKind kind = EntryKind::File;
    int mover = -1;  // the plan entry that renamed it; -1 for none
};

// A name as the folder compares it when it ignores case.
QString Folded(const QByteArray& name) {
    return FoldCase(NameForDisplay(name));
}

// The names of a folder of the overlay.
struct Names {
    QHash<QByteArray, int> slotOf;  // name now -> its entry
    std::vector<Slot> slots;
    bool ignoresCase = false;
    FolderTraits traits;
    // Where the folder ignores case: its entries by their folded names now, made at the
    // first name that is not found as it is spelled.
    mutable std::optional<QMultiHash<QString, int>> folded;

    const QMultiHash<QString, int>& FoldedNames() const {
        if (!folded) {
            folded.emplace();
            folded->reserve(static_cast<qsizetype>(slots.size()));
            for (auto it = slotOf.constBegin(); it != slotOf.constEnd(); ++it)
                folded->insert(Folded(it.key()), it.value());
        }
        return *folded;
    }

    // Records that the entry Slot, called Old, is now called New (or gone, when New is
    // null).
    void Renamed(int slot, const QByteArray& old, const QByteArray& now) {
        slotOf.remove(old);
        if (folded) folded->remove(Folded(old), slot);
        if (now.isNull()) return;
        slotOf.insert(now, slot);
        slots[static_cast<std::size_t>(slot)].name = now;
        if (folded) folded->insert(Folded(now), slot);
    }
};

// One entry of one folder of the overlay.
struct EntryKey {
    Names* folder = nullptr;
    int slot = -1;
};

// An entry found by a name it answers to: its name now and where it is.
struct Found {
    QByteArray name;
    int slot = -1;
};

// The disk as it would be after the renames made so far: every folder that the
// listing read, and every other folder once a rename touches it or its names are asked
// for, has its names kept in memory, as the disk held them then; the others are asked
// on disk.
class OverlayFileSystem : public FileSystem {
  public:
    explicit OverlayFileSystem(FileSystem& disk) : disk_(disk) {}

    // Takes the names of a folder that the listing read, at Path, while it is open.
    void AddListedFolder(const QByteArray& path, const Folder& disk,
                         std::vector<RawEntry> entries) {
        folders_.emplace(path, NamesOfList(disk, std::move(entries)));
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
            const std::optional<Found> found = Find(*names, name);
            if (!found) return Error(FsStatus::NotFound, ENOENT);
            const Slot& slot = names->slots[static_cast<std::size_t>(found->slot)];
            diskName = slot.diskName;
            QByteArray key = overlay.key + diskName + '/';
            // A folder that the listing read is known without opening it.
            if (folders_.count(key) != 0) {
                if (slot.kind != EntryKind::Folder) return Error(FsStatus::NotFolder, ENOTDIR);
                *folder = std::make_shared<OverlayFolder>(parent, diskName, std::move(key));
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
        for (auto it = names->slotOf.constBegin(); it != names->slotOf.constEnd(); ++it)
            entries->push_back({it.key(), names->slots[static_cast<std::size_t>(it.value())].kind});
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
        const std::optional<Found> found = Find(*names, name);
        if (!found) return Error(FsStatus::NotFound, ENOENT);
        *kind = names->slots[static_cast<std::size_t>(found->slot)].kind;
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
        for (auto it = names.slotOf.constBegin(); it != names.slotOf.constEnd(); ++it) {
            const QString text = NameForDisplay(it.key());
            QString other = UpperText(text);
            if (other == text) other = LowerText(text);
            if (other == text) continue;
            const QByteArray spelling = EncodeName(other);
            if (names.slotOf.contains(spelling)) continue;
            EntryKind kind = EntryKind::File;
            return disk_.Lookup(disk, spelling, &kind).ok();
        }
        return false;
    }

    // The names of the open folder Disk, whose entries are List.
    Names NamesOfList(const Folder& disk, std::vector<RawEntry> list) {
        Names names;
        names.slotOf.reserve(static_cast<qsizetype>(list.size()));
        names.slots.reserve(list.size());
        for (RawEntry& entry : list) {
            names.slotOf.insert(entry.name, static_cast<int>(names.slots.size()));
            names.slots.push_back({entry.name, std::move(entry.name), entry.kind});
        }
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
    static std::optional<Found> Find(const Names& names, const QByteArray& name) {
        const auto exact = names.slotOf.constFind(name);
        if (exact != names.slotOf.constEnd()) return Found{name, exact.value()};
        if (!names.ignoresCase) return std::nullopt;
        const QMultiHash<QString, int>& folded = names.FoldedNames();
        const QString key = Folded(name);
        int first = -1;
        for (auto it = folded.constFind(key); it != folded.constEnd() && it.key() == key; ++it)
            if (first < 0 || it.value() < first) first = it.value();
        if (first < 0) return std::nullopt;
        return Found{names.slots[static_cast<std::size_t>(first)].name, first};
    }

    FsResult Move(const Folder& folder, const QByteArray& from, const QByteArray& to,
                  bool replace) {
        const OverlayFolder& overlay = AsOverlay(folder);
        Names* names = nullptr;
        const FsResult read = NamesOf(overlay, &names);
        if (!read.ok()) return read;
        const std::optional<Found> source = Find(*names, from);
        if (!source) return Error(FsStatus::NotFound, ENOENT);
        const std::optional<Found> target = Find(*names, to);
        if (target && target->slot != source->slot) {
            if (!replace) {
                lastConflict_ = EntryKey{names, target->slot};
                lastConflictMoved_ = SlotOf(*lastConflict_).diskName != target->name;
                return Error(FsStatus::Exists, EEXIST);
            }
            names->Renamed(target->slot, target->name, {});
        } else if (target && !replace) {
            return Error(FsStatus::Exists, EEXIST);  // the entry itself, ignoring case
        }
        names->Renamed(source->slot, source->name, to);
        lastMoved_ = EntryKey{names, source->slot};
        return {};
    }

    FileSystem& disk_;
    // By the key of the folder; a node map, so that an entry's Names stays where it is.
    std::unordered_map<QByteArray, Names> folders_;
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
    void EntryFinished(const QString& path, const QString& newPath,
                       const RenameResult& result) override {
        PlannedEntry entry;
        entry.outcome = {path, newPath, result};
        entry.listed = listed_;
        if (result.outcome == RenameOutcome::Renamed) {
            overlay_.NoteLastMover(static_cast<int>(entries.size()));
        } else if (result.outcome == RenameOutcome::Failed && overlay_.HadConflict()) {
            if (overlay_.LastConflictMoved()) {
                entry.conflict = NameConflict::TakenInRun;
                const int mover = overlay_.LastConflictMover();
                if (mover >= 0)
                    entry.takenBy = entries[static_cast<std::size_t>(mover)].outcome.path;
            } else {
                entry.conflict = NameConflict::ExistsOnDisk;
            }
        }
        entries.push_back(std::move(entry));
    }
    void PhaseEnded(RunPhase) override {}
    bool StopRequested() override { return follower_ != nullptr && follower_->StopRequested(); }

    std::vector<PlannedEntry> entries;

  private:
    OverlayFileSystem& overlay_;
    const RunLists& lists_;
    bool keepEntries_;
    RunListener* follower_;
    int listedBefore_ = 0;  // the entries of the lists before the phase in hand
    int listed_ = -1;       // the place in the lists of the entry in hand
};

}  // namespace

const QString& ListedPath(const RunPlan& plan, const PlannedEntry& entry) {
    const qsizetype files = plan.lists.files.size();
    if (entry.listed >= 0 && entry.listed < files) return plan.lists.files[entry.listed];
    if (entry.listed >= files && entry.listed - files < plan.lists.folders.size())
        return plan.lists.folders[entry.listed - files];
    return entry.outcome.path;
}

RunPlan PlanCaseChange(const RunRequest& request, PlanEntries entries) {
    return PlanCaseChange(request, SystemFileSystem(), entries);
}

RunPlan PlanCaseChange(const RunRequest& request, FileSystem& disk, PlanEntries entries,
                       RunListener* follower) {
    RunPlan plan;
    plan.folder = request.folder;
    OverlayFileSystem overlay(disk);
    plan.lists = ListRun(
        request, disk,
        [&overlay](const QByteArray& path, const Folder& folder, std::vector<RawEntry> entries) {
            overlay.AddListedFolder(path, folder, std::move(entries));
        });
    PlanListener listener(overlay, plan.lists, entries == PlanEntries::Kept, follower);
    if (entries == PlanEntries::Kept) {
        listener.entries.reserve(
            static_cast<std::size_t>(plan.lists.files.size() + plan.lists.folders.size()));
    }
    // The engine works in the overlay's own folders: the chosen folder, when the request
    // brought it open, is taken over as one.
    RunRequest overlaid = request;
    if (request.top) overlaid.top = overlay.Adopt(request.top, EncodeName(request.folder));
    plan.report = RunCaseChange(overlaid, listener, overlay, &plan.lists);
    plan.entries = std::move(listener.entries);
    return plan;
}
