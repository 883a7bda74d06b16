// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window program without a display it can open: one line on standard error, in the
// interface's language, and exit status 1, where Qt itself would print several lines
// and abort.

#include <QString>
#include <QtGlobal>

// The variables of the environment that say which display the window would open on.
struct DisplayEnvironment {
    QString display;         // DISPLAY
    QString waylandDisplay;  // WAYLAND_DISPLAY
    QString platform;        // QT_QPA_PLATFORM
};

// The three variables as the process has them.
DisplayEnvironment DisplayEnvironmentFromProcess();

// True when the environment names a display or a platform at all; without one, Qt has
// nothing to try.
bool NamesADisplay(const DisplayEnvironment& environment);

// The line printed when no display could be opened, in Swedish or English, ending in a
// line break: it names each variable that is set with its value, or says that none is.
QString DisplayFailureMessage(bool swedish, const DisplayEnvironment& environment);

// While it lives, Qt's fatal message (which Qt gives when its platform plugin cannot open
// the display, and then aborts) instead prints Message alone on standard error and ends
// the process with exit status 1; the other messages Qt gives meanwhile (the plugin's own
// lines among them) are held, and handed on in their order to the handler that was
// installed before when it ends. Made around the construction of the application object,
// where the platform is opened; one at a time, on the main thread.
class DisplayFailureGuard {
  public:
    explicit DisplayFailureGuard(const QString& message);
    ~DisplayFailureGuard();
    DisplayFailureGuard(const DisplayFailureGuard&) = delete;
    DisplayFailureGuard& operator=(const DisplayFailureGuard&) = delete;
};
