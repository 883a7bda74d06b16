#pragma once

// Whether the program's standard streams are connected to a terminal.

enum class StandardStream { Input, Output, Error };

// True when Stream is connected to a terminal; false when it is a file, a pipe or
// closed, and whenever the system cannot tell.
bool IsTerminal(StandardStream stream);
