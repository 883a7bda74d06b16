// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The interrupt and termination signals (Ctrl-C, kill) taken as a request to stop long
// work after the entry in hand, so that the work can end with its sums; a second signal
// ends the program at once.

// Begins catching SIGINT and SIGTERM: the first that comes is noted for CaughtStopSignal,
// and both go back to their default action, so that a second ends the program as it
// would have without this. Only the first call in a process does anything.
void CatchStopSignals();

// The signal noted since CatchStopSignals; 0 while none came.
int CaughtStopSignal();
