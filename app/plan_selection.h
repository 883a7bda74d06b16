// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which entries of a plan the run takes, decided in one place for the plan list of the
// window and for the run: each entry on its own, and a folder left out with everything
// below it. Entries are named by their index in the plan's entries; what lies below a
// folder is found through the folder tables of the plan's lists, once for each folder
// there, never by a path built for each entry.

#include <QHash>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

#include "core/run/run_plan.h"

class PlanSelection {
  public:
    // Every entry of Plan taken. Plan must outlive the selection.
    explicit PlanSelection(const RunPlan& plan);

    // Whether the run takes Entry.
    bool IsTaken(int entry) const { return taken_[static_cast<std::size_t>(entry)]; }
    // Takes, or leaves out, each of Entries and, for a folder, every entry below it; an
    // entry below a folder left out is not taken (the folder keeps what is below it as it
    // is). Changed hears each entry whose flag changed, once. True when one did.
    bool Set(const std::vector<int>& entries, bool taken,
             const std::function<void(int entry)>& changed = {});
    // Whether a folder above Entry is left out.
    bool BelowLeftOutFolder(int entry) const;
    // One flag for each entry of the plan, true for those the run leaves out.
    std::vector<bool> LeftOut() const;

  private:
    // The entry of the folder at each listed path, made when first asked for.
    const QHash<QStringView, int>& FolderEntries() const;

    const RunPlan& plan_;
    qsizetype rootLength_;  // the chosen folder with its final separator
    std::vector<bool> taken_;
    mutable std::optional<QHash<QStringView, int>> folderEntries_;
    mutable std::vector<QString> folderPaths_;  // what FolderEntries views
};

// Takes out of Plan's lists the entries LeftOut marks (one flag for each of Plan.entries;
// empty for none) and, for a folder, everything listed below it, whatever the flags of
// those entries say.
void LeaveOutOfLists(RunPlan& plan, const std::vector<bool>& leftOut);
