// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/plan_selection.h"

#include <QSet>
#include <array>
#include <cstdint>
#include <utility>

#include "core/text/path_separator.h"

namespace {

// The folders above the entry at Path, nearest first, as views of the beginning of Path
// (each with its final "/"), as far up as the folder below the chosen one; Visit returns
// true to stop there. True when it stopped.
template <typename Visit>
bool ForEachFolderAbove(QStringView path, qsizetype rootLength, Visit visit) {
    if (path.size() < 2) return false;
    for (qsizetype end = path.lastIndexOf(kPathSeparator, path.size() - 2); end >= rootLength;
         end = end > 0 ? path.lastIndexOf(kPathSeparator, end - 1) : -1) {
        if (visit(path.left(end + 1))) return true;
    }
    return false;
}

qsizetype RootLength(const RunPlan& plan) {
    return plan.folder.size() + (plan.folder.endsWith(kPathSeparator) ? 0 : 1);
}

// What lies below a set of folders, each a path with its final separator as the plan's
// lists hold it: each folder of the lists' tables is asked about once, and its entries
// share the answer.
class BelowFolders {
  public:
    BelowFolders(const RunPlan& plan, const QSet<QStringView>& folders)
        : plan_(plan), folders_(folders), rootLength_(RootLength(plan)) {
        below_[0].assign(static_cast<std::size_t>(plan.lists.files.FolderCount()), -1);
        below_[1].assign(static_cast<std::size_t>(plan.lists.folders.FolderCount()), -1);
    }

    // Whether the entry at Index of List lies below one of the folders.
    bool ListedBelow(const PathList& list, qsizetype index) {
        const int folder = list.FolderOf(index);
        std::int8_t& known =
            below_[&list == &plan_.lists.files ? 0 : 1][static_cast<std::size_t>(folder)];
        if (known < 0) {
            // The folders above an entry are its own folder and those above that.
            const QString& path = list.FolderPath(folder);
            known = (path.size() > rootLength_ && Contains(path)) ||
                    ForEachFolderAbove(path, rootLength_,
                                       [this](QStringView above) { return Contains(above); });
        }
        return known > 0;
    }

    // Whether Entry lies below one of the folders.
    bool EntryBelow(const PlannedEntry& entry) {
        qsizetype index = 0;
        const PathList* list = ListedIn(plan_, entry, &index);
        if (list != nullptr) return ListedBelow(*list, index);
        return ForEachFolderAbove(ListedPath(plan_, entry), rootLength_,
                                  [this](QStringView above) { return Contains(above); });
    }

  private:
    bool Contains(QStringView folder) const { return folders_.contains(folder); }

    const RunPlan& plan_;
    const QSet<QStringView>& folders_;
    qsizetype rootLength_;
    std::array<std::vector<std::int8_t>, 2> below_;  // for each folder of each list's table
};

}  // namespace

PlanSelection::PlanSelection(const RunPlan& plan)
    : plan_(plan), rootLength_(RootLength(plan)), taken_(plan.entries.size(), true) {}

const QHash<QStringView, int>& PlanSelection::FolderEntries() const {
    if (!folderEntries_) {
        folderEntries_.emplace();
        for (std::size_t i = 0; i < plan_.entries.size(); ++i) {
            if (!IsPlannedFolder(plan_, plan_.entries[i])) continue;
            // A moved text keeps its characters where they are: the views stay good.
            folderPaths_.push_back(ListedPath(plan_, plan_.entries[i]));
            folderEntries_->insert(QStringView(folderPaths_.back()), static_cast<int>(i));
        }
    }
    return *folderEntries_;
}

bool PlanSelection::BelowLeftOutFolder(int entry) const {
    const QHash<QStringView, int>& folders = FolderEntries();
    const auto leftOut = [&](QStringView folder) {
        const auto it = folders.constFind(folder);
        return it != folders.constEnd() && !taken_[static_cast<std::size_t>(it.value())];
    };
    const PlannedEntry& planned = plan_.entries[static_cast<std::size_t>(entry)];
    qsizetype index = 0;
    if (const PathList* list = ListedIn(plan_, planned, &index)) {
        // Its own folder, and those above that, as the list's table holds them.
        const QString& folder = list->FolderPath(list->FolderOf(index));
        return (folder.size() > rootLength_ && leftOut(folder)) ||
               ForEachFolderAbove(folder, rootLength_, leftOut);
    }
    return ForEachFolderAbove(ListedPath(plan_, planned), rootLength_, leftOut);
}

bool PlanSelection::Set(const std::vector<int>& entries, bool taken,
                        const std::function<void(int entry)>& changed) {
    bool any = false;
    // Whether the entries of each folder of the lists' tables lie below a folder left out:
    // asked once for each such folder, and asked again once a folder's flag has changed.
    std::uint32_t round = 1;
    std::array<std::vector<std::uint32_t>, 2> askedIn;  // the round of each answer
    std::array<std::vector<bool>, 2> belowLeftOut;
    const auto isBelowLeftOut = [&](int entry) {
        qsizetype index = 0;
        const PathList* list =
            ListedIn(plan_, plan_.entries[static_cast<std::size_t>(entry)], &index);
        if (list == nullptr) return BelowLeftOutFolder(entry);
        const std::size_t l = list == &plan_.lists.files ? 0 : 1;
        const auto folder = static_cast<std::size_t>(list->FolderOf(index));
        if (askedIn[l].empty()) {
            askedIn[l].assign(static_cast<std::size_t>(list->FolderCount()), 0);
            belowLeftOut[l].assign(askedIn[l].size(), false);
        }
        if (askedIn[l][folder] != round) {
            belowLeftOut[l][folder] = BelowLeftOutFolder(entry);
            askedIn[l][folder] = round;
        }
        return static_cast<bool>(belowLeftOut[l][folder]);
    };
    const auto flip = [&](int entry) {
        taken_[static_cast<std::size_t>(entry)] = taken;
        any = true;
        // Only a folder ticked changes what is below a folder left out, and only a tick
        // asks.
        if (taken && IsPlannedFolder(plan_, plan_.entries[static_cast<std::size_t>(entry)]))
            ++round;
        if (changed) changed(entry);
    };
    QSet<QStringView> folders;         // the folders whose contents follow them
    std::vector<QString> folderPaths;  // what Folders views
    folderPaths.reserve(entries.size());
    for (const int entry : entries) {
        if (taken && isBelowLeftOut(entry)) continue;
        if (taken_[static_cast<std::size_t>(entry)] != taken) flip(entry);
        const PlannedEntry& planned = plan_.entries[static_cast<std::size_t>(entry)];
        if (!IsPlannedFolder(plan_, planned)) continue;
        folderPaths.push_back(ListedPath(plan_, planned));
        folders.insert(QStringView(folderPaths.back()));
    }
    if (folders.isEmpty()) return any;
    BelowFolders below(plan_, folders);
    for (std::size_t i = 0; i < plan_.entries.size(); ++i) {
        if (taken_[i] != taken && below.EntryBelow(plan_.entries[i])) flip(static_cast<int>(i));
    }
    return any;
}

std::vector<bool> PlanSelection::LeftOut() const {
    std::vector<bool> leftOut(taken_.size());
    for (std::size_t i = 0; i < taken_.size(); ++i) leftOut[i] = !taken_[i];
    return leftOut;
}

void LeaveOutOfLists(RunPlan& plan, const std::vector<bool>& leftOut) {
    // The entries marked, each at its place in its list, and the paths of the folders
    // among them.
    std::array<PathList*, 2> lists = {&plan.lists.files, &plan.lists.folders};
    std::array<std::vector<bool>, 2> out;
    QSet<QStringView> folders;
    std::vector<QString> folderPaths;
    bool any = false;
    for (std::size_t i = 0; i < leftOut.size() && i < plan.entries.size(); ++i) {
        if (!leftOut[i]) continue;
        const PlannedEntry& entry = plan.entries[i];
        qsizetype index = 0;
        if (const PathList* list = ListedIn(plan, entry, &index)) {
            std::vector<bool>& marks = out[list == lists[0] ? 0 : 1];
            if (marks.empty()) marks.resize(static_cast<std::size_t>(list->size()));
            marks[static_cast<std::size_t>(index)] = true;
            any = true;
        }
        if (IsPlannedFolder(plan, entry)) folderPaths.push_back(ListedPath(plan, entry));
    }
    for (const QString& path : folderPaths) folders.insert(QStringView(path));
    if (!any && folders.isEmpty()) return;
    // What is listed below the folders, decided before any list changes.
    BelowFolders below(plan, folders);
    for (std::size_t l = 0; l < lists.size(); ++l) {
        const PathList& list = *lists[l];
        std::vector<bool>& marks = out[l];
        marks.resize(static_cast<std::size_t>(list.size()));
        if (folders.isEmpty()) continue;
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (!marks[static_cast<std::size_t>(i)] && below.ListedBelow(list, i))
                marks[static_cast<std::size_t>(i)] = true;
        }
    }
    for (std::size_t l = 0; l < lists.size(); ++l)
        lists[l]->RemoveIf(
            [&marks = out[l]](qsizetype i) { return marks[static_cast<std::size_t>(i)]; });
}
