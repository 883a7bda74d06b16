// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's work is a job on a thread of its own: Run, Undo and the offer of an undo
// return at once, and the work ends, with its report, while the window handles its
// events. A test does the command and waits here for that end.

#include <QSignalSpy>
#include <functional>

#include "gui/main_window.h"

// Does Command (a click, a key, a menu command) on Window, then handles the window's events
// until the work it started has ended and been reported (WorkEnded); at once when it
// started none. False when the work has not ended within Timeout milliseconds.
inline bool AwaitWork(TfrmMain& window, const std::function<void()>& command, int timeout = 60000) {
    QSignalSpy ended(&window, &TfrmMain::WorkEnded);
    command();
    return ended.count() > 0 || !window.Working() || ended.wait(timeout);
}
