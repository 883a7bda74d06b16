// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether the program's standard streams are connected to a terminal, and how wide it is.

enum class StandardStream { Input, Output, Error };

// True when Stream is connected to a terminal; false when it is a file, a pipe or
// closed, and whenever the system cannot tell.
bool IsTerminal(StandardStream stream);

// The width in columns of the terminal Stream is connected to, as the terminal says at
// this moment (it follows a resize); 0 when Stream is no terminal or the width cannot be
// told.
int TerminalColumns(StandardStream stream);
