// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether the program may place its windows on the screen itself.

// False on Wayland, where the compositor places every window and a client cannot say
// where; true on the other platforms (X11, offscreen).
bool ProgramPlacesWindows();
