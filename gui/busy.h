// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The conveniences for long work on the GUI thread: the busy cursor and the handling
// of pending messages.

// Shows the wait cursor over every window of the application at once. Does not
// nest with SetNormalCursor: the last call wins.
void SetBusyCursor();
// Gives every control its own cursor back at once, however many times
// SetBusyCursor was called before.
void SetNormalCursor();
// Handles every event waiting in the GUI thread's queue and returns as soon as it is
// empty, without waiting for new ones.
void ProcessPendingMessages();
