// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the front ends offer after a run that did not finish (a crash, a kill, a power
// cut), decided once for both: the undo of that run, offered where the user is about to
// work on names; each front end says it in its own way (the window asks at its start,
// nomtide-cli notes it before a run or a dry run and points at --undo). It is not offered
// where the user already asks for an undo, or only for help, the version or the history.

#include <QString>

#include "app/sessions.h"

// Where a front end stands.
enum class FrontEndRoute {
    WindowStart,  // the window has just come up
    Run,          // a run is asked for
    DryRun,       // a dry run is asked for
    Undo,         // an undo is asked for
    History,      // the kept runs are asked for
    Help,         // the help text or the version is asked for
};

// The folder of the interrupted run whose undo a front end offers at Route; empty when
// it offers none (the route offers nothing, or the last run finished, was undone or is
// still going).
QString InterruptedRunToOffer(FrontEndRoute route, const SessionServices& services);
