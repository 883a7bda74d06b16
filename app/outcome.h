// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the user reads of a session, written once for both front ends: how it ended, in
// which words, and with which sums. The window shows it in its message boxes and
// nomtide-cli prints it; each decides only where the words go. The names of the steps
// and the words the questions share are here too.

#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>

#include "app/front_end.h"
#include "app/sessions.h"

// How much an outcome asks of the user's attention.
enum class Severity {
    None,         // nothing to say: the user said no, or stopped before anything changed
    Information,  // nothing was changed, and nothing went wrong
    Done,         // the work was done: the window's Done box, the command line's sums
    Error,        // the work could not be done, or was cut short by a fault
};

// The sums of a run or an undo: together they count every name it took.
struct OutcomeSums {
    int renamed = 0;
    int leftToChange = 0;  // not reached after a stop, and would have been changed
    int unchanged = 0;     // needed no change
    int failed = 0;
};

// How a front end writes an outcome.
struct OutcomeStyle {
    bool swedish = false;
    // A message box's sentences; or, for the command line, one-line messages (beginning
    // in lower case, without a full stop, for the program's name to go before them) and
    // the sums as one line.
    bool commandLine = false;
    std::function<QString(const QString&)> path;  // how a path is written
    QLocale numbers = QLocale::c();               // how a count in a sum is written
};

// What the user reads of how a session ended.
struct Outcome {
    Severity severity = Severity::None;
    QString text;         // what happened, in one sentence; empty for Done and None
    QStringList notes;    // what went wrong beside the work, said before the sums
    QStringList sums;     // what the work did, as sentences or as the command line's line
    QStringList details;  // one line for each name that could not be changed, under a
                          // heading where the window has one
    OutcomeSums counts;   // the sums as numbers
};

// The sums of Report: exact whether the work stopped or not.
OutcomeSums SumsOf(const RunReport& report);

// What the user reads of Result: a run's or an undo's (a dry run's when it ended before
// its plan was read).
Outcome DescribeOutcome(const SessionResult& result, const OutcomeStyle& style);

// The name of Step as the status of the work shows it: "Files".
QString StepName(WorkStep step, bool swedish);

// The sentence an undo's question adds when it takes Runs runs (more than one), written
// as the front end writes counts.
QString UndoTakesRuns(const QString& runs, bool swedish);

// "1 name cannot be changed." and the like, of a plan; empty for none.
QString CannotBeChanged(int count, bool swedish);
