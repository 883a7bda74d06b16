// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a session asks of the front end that started it: the questions only the user
// can answer, the progress and status of the work, and whether to stop. The window
// and nomtide-cli each answer it in their own way; a session may call it from a thread
// of its own.

#include <QString>
#include <vector>

#include "core/journal/journal.h"
#include "core/run/run_plan.h"

// The work a session is doing, shown as its status.
enum class WorkStep {
    Reading,  // listing the folder and foretelling the run
    Files,    // renaming the files
    Folders,  // renaming the folders
    Undoing,  // giving names back
};

// A front end's answer to a question.
enum class Answer {
    Yes,
    No,
    CannotAsk,  // there is no one to ask (no terminal), and nothing was said in advance
};

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;

    // A step of the work begins, or ends; between the two come its Progress calls.
    virtual void StepStarted(WorkStep step) = 0;
    virtual void StepEnded(WorkStep step) = 0;
    // The entry Index of a step's entries counted from 0 to Last is about to be worked
    // on; Percent is ScaledRound(Index, Last, 100).
    virtual void Progress(int index, int last, int percent) = 0;
    // Asked before each entry: true ends the work there, after the entry in hand. While the
    // folder is read, asked before each folder, from the reading's threads (one at a time).
    virtual bool StopRequested() = 0;
    // While the folder is read (the step Reading, before its Progress calls): Entries
    // entries have been read so far. Comes after each folder, from the reading's threads,
    // one at a time.
    virtual void EntriesRead(qint64 entries) { (void)entries; }
    // Whether EntryFinished is wanted for every rename of the run (it costs time).
    virtual bool FollowsEntries() { return false; }
    // The run is confirmed and begins in Folder, the folder it works in as it is named now:
    // the paths EntryFinished tells begin with it.
    virtual void RunBegins(const QString& folder) { (void)folder; }
    virtual void EntryFinished(const QString& path, const QString& newPath,
                               const RenameResult& result) {
        (void)path, (void)newPath, (void)result;
    }

    // The plan is read: whether to rename as it says (and first finish the
    // Plan.secondNames renames an interrupted run left half done). LeftOut comes empty; a
    // front end that lets the user leave entries out fills it with one flag for each of
    // Plan.entries, true for an entry the run leaves alone (a folder with everything
    // below it). Left empty, the run does the whole plan.
    virtual Answer ConfirmRun(const RunPlan& plan, std::vector<bool>* leftOut) = 0;
    // The journal cannot be written (Error says why), so the run could not be undone:
    // whether to run without it.
    virtual Answer ConfirmRunWithoutJournal(const QString& error) = 0;
    // Whether to give Count names their old names back: those of the run of Journal and,
    // when Runs is more than 1, of the older runs the undo goes on to (left unfinished, or
    // holding an entry under a temporary name); Interrupted when the run of Journal did
    // not finish.
    virtual Answer ConfirmUndo(const Journal& journal, int count, int runs, bool interrupted) = 0;
};
