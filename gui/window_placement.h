// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether the program may place its windows on the screen itself, and how a window of
// fixed size stays so where the compositor would size it.

class QWidget;

// False on Wayland, where the compositor places every window and a client cannot say
// where; true on the other platforms (X11, offscreen).
bool ProgramPlacesWindows();

// Keeps the shown top-level Window, of fixed size, from being maximised on Wayland: a
// window there that the compositor has configured as maximised must take the size the
// compositor gives it, or the compositor ends the program's connection. A request to
// maximise (Qt's own title bar has a maximise button whatever the window's flags) takes
// the window down before the compositor can answer it and shows it anew, unmaximised,
// at its own size, the compositor placing it. Nothing on the other platforms, where the
// window manager leaves out the maximise box. Window must have its native window.
void KeepFromMaximising(QWidget& window);
