// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The case-change run foretold: what the run would do to every entry, found by driving
// the run engine itself against a file system that reads the disk but keeps every
// rename in memory. Collisions between names of one run, names already taken on disk
// and folders renamed before their subfolders come out as the real run meets them.

#include <QString>
#include <cstdint>
#include <vector>

#include "core/run/rename.h"
#include "core/run/run_engine.h"
#include "platform/file_system.h"
#include "platform/heap.h"

// What became of the rename of one entry.
struct EntryOutcome {
    QString path;
    QString newPath;
    RenameResult result;
};

// Why a planned rename would be refused because its new name is taken.
enum class NameConflict : std::uint8_t {
    None,          // the name is free, or the rename fails for another reason
    TakenInRun,    // an entry renamed earlier in the same run takes the name first
    ExistsOnDisk,  // an entry already has the name on disk and keeps it
};

// What the plan foresees for one rename request, in a few numbers: its paths are those
// of its place in the plan's lists, and what is rarely needed is kept beside, in the
// plan's details.
struct PlannedEntry {
    // Its place in the plan's lists, the files first and then the folders (ListedPath).
    int listed = -1;
    // For TakenInRun: the place in the plan's entries of the entry that takes the name
    // first; -1 when it is not known.
    int takenBy = -1;
    // Its place in the plan's details, when it has any; -1 otherwise.
    int detail = -1;
    RenameOutcome outcome = RenameOutcome::Failed;
    FailureCode code = FailureCode::None;
    NameConflict conflict = NameConflict::None;
};

// What few entries have: the path at its turn where it is not the listed path (a folder
// above it was renamed before), and the system's text and the holder of a failure.
struct PlannedDetail {
    QString path;
    QString systemText;
    QByteArray holder;
};

struct RunPlan {
    QString folder;                     // the chosen folder, as the lists' paths begin with it
    CaseMode mode = CaseMode::None;     // the case the entries are renamed to
    RunLists lists;                     // the entries, as listed; a run given them does the plan
    LargeVector<PlannedEntry> entries;  // every rename request, in the run's order
    std::vector<PlannedDetail> details;
    // The part of each name that changes.
    NamePart part = NamePart::NameAndExtension;
    RunReport report;  // the report the run would give
    // How many renames left half done by an interrupted run the run finishes before its
    // first rename (their second names are left out of the lists).
    int secondNames = 0;
};

// The list of the plan that holds Entry, and its index there (Index); null when it is in
// none.
const PathList* ListedIn(const RunPlan& plan, const PlannedEntry& entry, qsizetype* index);
// The list of Lists that holds the entry at Listed, the files first and then the folders,
// and its index there; null when there is none.
const PathList* ListAt(const RunLists& lists, int listed, qsizetype* index);
// The path of Entry as the plan's lists hold it, as it is on disk before the run (a
// folder's subfolders and files are named there under the folder's old name).
QString ListedPath(const RunPlan& plan, const PlannedEntry& entry);
// Whether Entry is a folder.
bool IsPlannedFolder(const RunPlan& plan, const PlannedEntry& entry);
// The new name of Entry alone.
QString PlannedNewName(const RunPlan& plan, const PlannedEntry& entry);
// What becomes of Entry: its path as it is on disk at its turn in the run, the path it
// is renamed to, and the result.
EntryOutcome OutcomeOf(const RunPlan& plan, const PlannedEntry& entry);
RenameResult ResultOf(const RunPlan& plan, const PlannedEntry& entry);

// Whether a plan keeps what becomes of each entry, or only the report with its sums and
// failures (for a front end that shows nothing more).
enum class PlanEntries { Kept, ReportOnly };

// What RunCaseChange(Request) would do, with nothing
// changed on disk: the same listing, ordering, rename rules and safe rename, over the
// disk as it is with the earlier renames of the run applied in memory. What the folders
// themselves show is foreseen as the run will report it, with the system's own text: a
// folder the process may not write, a read-only mount, a name too long for the file
// system. It cannot foresee what only the attempt shows (a full disk, a folder whose
// sticky bit keeps another's entries, entries that change in the meantime). Reads through Disk;
// Environment and Threads serve as they serve the run. Never fails: every outcome is in the plan.
// Follower, when given, follows the listing first (as a ListingListener: the entries read, and
// whether to stop between folders), then hears the progress of each entry as it is foretold
// (EntryStarted) and is asked before each whether to stop. A stop ends the plan there
// (Report.stopped); one during the listing foretells nothing.
RunPlan PlanCaseChange(const RunRequest& request, FileSystem& disk, const Environment& environment,
                       Threads& threads, PlanEntries entries = PlanEntries::Kept,
                       RunListener* follower = nullptr);
