#include "core/run_plan.h"

#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>

#include <QHash>

#include "core/case_rules.h"
#include "core/names.h"
#include "core/text.h"

namespace {

FsResult Error(FsStatus status, int error) {
    return {status, QString::fromLocal8Bit(std::strerror(error))};
}

// A folder of the overlay: the folder on disk, and the path it was reached by through
// the names on disk, which names it for the whole plan.
class OverlayFolder : public FolderHandle {
  public:
    OverlayFolder(Folder disk, QByteArray key) : disk(std::move(disk)), key(std::move(key)) {}

    Folder disk;
    QByteArray key;
};

const OverlayFolder& AsOverlay(const Folder& folder) {
    return static_cast<const OverlayFolder&>(*folder);
}

// An entry of the overlay: its folder's key and its name on disk.
struct Names;

// An entry of the overlay: its folder's names and its name on disk.
struct EntryKey {
    Names* folder = nullptr;
    QByteArray diskName;
};

// The names of a folder of the overlay.
struct Names {
    QHash<QByteArray, QByteArray> diskNameOf;  // name now -> name on disk
    QHash<QByteArray, EntryKind> kindOf;       // name on disk -> what it is
    QHash<QByteArray, int> moverOf;            // name on disk -> the plan entry that moved it
    bool ignoresCase = false;
};

// The disk as it would be after the renames made so far: each folder that a rename
// touches, or whose names are asked for, is read once, and its names are kept in
// memory from then on; the others are asked on disk.
class OverlayFileSystem : public FileSystem {
  public:
    explicit OverlayFileSystem(FileSystem& disk) : disk_(disk) {}

    FsResult OpenFolder(const QByteArray& path, Folder* folder) override {
        Folder disk;
        const FsResult opened = disk_.OpenFolder(path, &disk);
        if (opened.ok()) *folder = std::make_shared<OverlayFolder>(disk, path);
        return opened;
    }

    FsResult OpenSubfolder(const Folder& parent, const QByteArray& name, Folder* folder) override {
        const OverlayFolder& overlay = AsOverlay(parent);
        QByteArray diskName = name;
        // A folder that no rename has touched answers as the disk does, even where it
        // may be searched but not read.
        if (name != "." && name != ".." && folders_.count(overlay.key) != 0) {
            Names* names = nullptr;
            const FsResult read = NamesOf(overlay, &names);
            if (!read.ok()) return read;
            const std::optional<QByteArray> found = Find(*names, name);
            if (!found) return Error(FsStatus::NotFound, ENOENT);
            diskName = names->diskNameOf.value(*found);
        }
        Folder disk;
        const FsResult opened = disk_.OpenSubfolder(overlay.disk, diskName, &disk);
        if (opened.ok()) {
            *folder = std::make_shared<OverlayFolder>(disk, overlay.key + '/' + diskName);
        }
        return opened;
    }

    FsResult ListEntries(const Folder& folder, std::vector<RawEntry>* entries) override {
        const OverlayFolder& overlay = AsOverlay(folder);
        if (!folders_.count(overlay.key) != 0) return disk_.ListEntries(overlay.disk, entries);
        Names* names = nullptr;
        const FsResult read = NamesOf(overlay, &names);
        if (!read.ok()) return read;
        entries->clear();
        for (auto it = names->diskNameOf.constBegin(); it != names->diskNameOf.constEnd(); ++it)
            entries->push_back({it.key(), names->kindOf.value(it.value())});
        return {};
    }

    FsResult Lookup(const Folder& folder, const QByteArray& name, EntryKind* kind) override {
        const OverlayFolder& overlay = AsOverlay(folder);
        if (!folders_.count(overlay.key) != 0) return disk_.Lookup(overlay.disk, name, kind);
        Names* names = nullptr;
        const FsResult read = NamesOf(overlay, &names);
        if (!read.ok()) return read;
        const std::optional<QByteArray> found = Find(*names, name);
        if (!found) return Error(FsStatus::NotFound, ENOENT);
        return disk_.Lookup(overlay.disk, names->diskNameOf.value(*found), kind);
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
        return disk_.TraitsOf(AsOverlay(folder).disk);
    }

    // Forgets the last rename and the last conflict, before the next request.
    void ClearLastEvents() {
        lastMoved_.reset();
        lastConflict_.reset();
        lastConflictMoved_ = false;
    }
    // Records that the plan entry Index moved the entry of the last rename.
    void NoteLastMover(int index) {
        if (lastMoved_) lastMoved_->folder->moverOf.insert(lastMoved_->diskName, index);
    }
    // The plan entry that moved the entry that last refused to give up its name; -1
    // when none did.
    int LastConflictMover() const {
        return lastConflict_ ? lastConflict_->folder->moverOf.value(lastConflict_->diskName, -1)
                             : -1;
    }
    // The entry that last refused to give up its name to another, if any, and whether
    // it has that name through a rename of the plan.
    const std::optional<EntryKey>& LastConflict() const { return lastConflict_; }
    bool LastConflictMoved() const { return lastConflictMoved_; }

  private:
    // Whether the file system of a folder finds names ignoring case: it does when a
    // name's other spelling, absent from the listing, answers a lookup.
    bool IgnoresCase(const Folder& disk, const QHash<QByteArray, QByteArray>& diskNames) {
        for (auto it = diskNames.constBegin(); it != diskNames.constEnd(); ++it) {
            const QString text = NameForDisplay(it.key());
            QString other = UpperText(text);
            if (other == text) other = LowerText(text);
            if (other == text) continue;
            const QByteArray spelling = EncodeName(other);
            if (diskNames.contains(spelling)) continue;
            EntryKind kind = EntryKind::File;
            return disk_.Lookup(disk, spelling, &kind).ok();
        }
        return false;
    }

    FsResult NamesOf(const OverlayFolder& folder, Names** names) {
        auto it = folders_.find(folder.key);
        if (it == folders_.end()) {
            std::vector<RawEntry> list;
            const FsResult read = disk_.ListEntries(folder.disk, &list);
            if (!read.ok()) return read;
            Names fresh;
            fresh.diskNameOf.reserve(static_cast<qsizetype>(list.size()));
            for (const RawEntry& entry : list) {
                fresh.diskNameOf.insert(entry.name, entry.name);
                fresh.kindOf.insert(entry.name, entry.kind);
            }
            fresh.ignoresCase = IgnoresCase(folder.disk, fresh.diskNameOf);
            it = folders_.emplace(folder.key, std::move(fresh)).first;
        }
        *names = &it->second;
        return {};
    }

    // The name now of the entry that answers to Name.
    static std::optional<QByteArray> Find(const Names& names, const QByteArray& name) {
        if (names.diskNameOf.contains(name)) return name;
        if (!names.ignoresCase) return std::nullopt;
        const QString text = NameForDisplay(name);
        for (auto it = names.diskNameOf.constBegin(); it != names.diskNameOf.constEnd(); ++it) {
            if (EqualIgnoringCase(NameForDisplay(it.key()), text)) return it.key();
        }
        return std::nullopt;
    }

    FsResult Move(const Folder& folder, const QByteArray& from, const QByteArray& to,
                  bool replace) {
        const OverlayFolder& overlay = AsOverlay(folder);
        Names* names = nullptr;
        const FsResult read = NamesOf(overlay, &names);
        if (!read.ok()) return read;
        const std::optional<QByteArray> source = Find(*names, from);
        if (!source) return Error(FsStatus::NotFound, ENOENT);
        const std::optional<QByteArray> target = Find(*names, to);
        if (target && *target != *source) {
            if (!replace) {
                const QByteArray diskName = names->diskNameOf.value(*target);
                lastConflict_ = EntryKey{names, diskName};
                lastConflictMoved_ = diskName != *target;
                return Error(FsStatus::Exists, EEXIST);
            }
            names->diskNameOf.remove(*target);
        } else if (target && !replace) {
            return Error(FsStatus::Exists, EEXIST);  // the entry itself, ignoring case
        }
        const QByteArray diskName = names->diskNameOf.take(*source);
        names->diskNameOf.insert(to, diskName);
        lastMoved_ = EntryKey{names, diskName};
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
    PlanListener(int caseIndex, OverlayFileSystem& overlay)
        : caseIndex_(caseIndex), overlay_(overlay) {}

    void PhaseStarted(RunPhase) override {}
    void EntryStarted(int, int, int) override { overlay_.ClearLastEvents(); }
    int CaseIndex() override { return caseIndex_; }
    void EntryFinished(const QString& path, const QString& newPath,
                       const RenameResult& result) override {
        PlannedEntry entry;
        entry.outcome = {path, newPath, result};
        if (result.outcome == RenameOutcome::Renamed) {
            overlay_.NoteLastMover(static_cast<int>(entries.size()));
        } else if (result.outcome == RenameOutcome::Failed && overlay_.LastConflict()) {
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

    std::vector<PlannedEntry> entries;

  private:
    int caseIndex_;
    OverlayFileSystem& overlay_;
};

}  // namespace

RunPlan PlanCaseChange(const RunRequest& request, int caseIndex) {
    return PlanCaseChange(request, caseIndex, SystemFileSystem());
}

RunPlan PlanCaseChange(const RunRequest& request, int caseIndex, FileSystem& disk) {
    OverlayFileSystem overlay(disk);
    PlanListener listener(caseIndex, overlay);
    RunPlan plan;
    plan.lists = ListRun(request, disk);
    listener.entries.reserve(
        static_cast<std::size_t>(plan.lists.files.size() + plan.lists.folders.size()));
    plan.report = RunCaseChange(request, listener, overlay, &plan.lists);
    plan.entries = std::move(listener.entries);
    return plan;
}
