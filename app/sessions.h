// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The run and the undo, each written once for both front ends: every step from the
// check of the folder to the report, in the same order whoever drives it.

#include <QString>
#include <functional>

#include "app/front_end.h"
#include "core/run/run_engine.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/journal_store.h"
#include "platform/services.h"

// How a session ended.
enum class SessionEnd {
    Done,              // the work was done (Report says what became of each name)
    NoSuchFolder,      // the folder is empty or names no folder
    RootFolder,        // the folder is the root of the file system
    ReadingStopped,    // stopped while the folder was read: nothing was changed
    NothingToRename,   // the plan renames nothing: nothing was asked or changed (Plan
                       // holds what it found)
    AnsweredNo,        // the user said no: nothing was changed
    CannotAsk,         // no one to ask: nothing was changed
    NoJournal,         // the journal could not be written and the run was not made
    JournalFailed,     // the journal failed during the run, which stopped there
    NoRunToUndo,       // there is no journal to undo
    AlreadyUndone,     // every run kept has been undone already
    StillGoing,        // the last run is still going, in this process or another
    UntrustedJournal,  // the journal holds a record that could lead outside its folder:
                       // nothing was renamed
    FolderReplaced,    // the run's folder is no longer the folder the run worked in (it was
                       // moved away and another put in its place): nothing was renamed
    NotInterrupted,    // asked to undo an interrupted run, and the last run finished
    FolderViaLink,     // the journal does not say which folder the run worked in, and its
                       // folder is reached through a link: nothing was renamed
};

// What a session did.
struct SessionResult {
    SessionEnd end = SessionEnd::Done;
    RunReport report;             // Done, JournalFailed: what became of every name
    RunPlan plan;                 // NothingToRename: the plan, for the front end to show
    QString folder;               // the folder of the run, or of the run undone
    QString journalError;         // NoJournal, JournalFailed: the system's text
    bool journalDamaged = false;  // an undo: the journal could be read only in part, and
                                  // the names recorded past that were not given back
};

// What the sessions work with: the file system that holds the names, the store of the
// journals, the process's surroundings, its threads and the resolution of a path; the
// system's own as each program's main() builds them, or a test's.
using SessionServices = Services;

// What a run is asked to do, beside the request of the engine.
struct RunOptions {
    // Whether the plan keeps what becomes of each entry, for a front end that shows it.
    PlanEntries planEntries = PlanEntries::Kept;
};

// The run of Request: checks the folder, reads the plan
// (the entries held by unfinished runs left alone, and the second names that an
// interrupted run left counted in Plan.secondNames), asks FrontEnd to confirm it, begins
// the journal (asking whether to run without one when it cannot be written), finishes
// the moves an interrupted run left half done, renames, and finishes the journal. Nothing
// on disk changes before the answers. A journal that fails during the run stops it.
// Never throws.
[[nodiscard]] SessionResult RunSession(RunRequest request, FrontEnd& frontEnd,
                                       const RunOptions& options, const SessionServices& services);

// The plan alone of Request (a dry run): checks the folder and reads
// the plan into Result.plan, as RunSession does; nothing is asked or changed.
[[nodiscard]] SessionResult PlanSession(RunRequest request, FrontEnd& frontEnd,
                                        const SessionServices& services);

// Which run an undo takes.
enum class UndoTarget {
    LastRun,         // the newest run not undone
    InterruptedRun,  // the newest run, only when it did not finish
};

// The undo of the run Target names: finds its journal and those of the older runs not
// undone that follow it while each was left unfinished or holds an entry under a
// temporary name (so that such a run is undone after the runs that came after it), up to
// one that cannot be undone; asks FrontEnd once to confirm, with the number of names to
// give back and of runs; and gives them back, newest first. A run whose undo is stopped,
// leaves names not given back (partly undone: Result.report.notGivenBack counts them) or
// cannot be marked undone, ends the undo there. Result.report counts every run's names
// (a stopped undo counts in left those of the runs it did not come to as well),
// Result.folder is that of the newest.
[[nodiscard]] SessionResult UndoSession(UndoTarget target, FrontEnd& frontEnd,
                                        const SessionServices& services);
