// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The runs kept in the journals, as a list of them shows each: when, where, how, how
// many names it changed and how it ended. Both front ends can show it.

#include <QString>
#include <vector>

#include "app/sessions.h"
#include "core/text/case_rules.h"

// How a kept run stands.
enum class KeptRunState {
    Finished,      // the run went to its end, and has not been undone
    Stopped,       // the run was stopped (SIGTERM, Ctrl-C, the window's Stop) and has not
                   // been undone
    Undone,        // its names have been given back
    PartlyUndone,  // an undo gave back some of its names; the next undo takes up the rest
    Interrupted,   // the run ended without finishing (a crash, a kill, a journal that could
                   // not be written) and is not undone
    Going,         // the run, or its undo, is still going
};

// One kept run.
struct KeptRun {
    qint64 startedMs = 0;            // when it began, in milliseconds since 1970-01-01 00:00 UTC;
                                     // 0 when its journal does not say (an earlier version's)
    QString folder;                  // the folder it worked in, absolute
    CaseMode mode = CaseMode::None;  // None when its journal does not say
    NamePart part = NamePart::NameAndExtension;  // the part of the names it changed
    int renamed = 0;  // the names it changed, as its summary counted them (RenamedByRun)
    KeptRunState state = KeptRunState::Finished;
};

// The runs whose journals are kept in the state folder, newest first; journal files that
// cannot be read or are no journal are passed over. Nothing is changed.
std::vector<KeptRun> KeptRuns(const SessionServices& services);
