// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The fall-through branch is the error stream: a value added to StandardStream would be answered
// for standard error until it has its own case here.
int DescriptorOf(StandardStream stream) {
    return stream == StandardStream::Input    ? STDIN_FILENO
           : stream == StandardStream::Output ? STDOUT_FILENO
                                              : STDERR_FILENO;
}

}  // namespace

bool IsTerminal(StandardStream stream) {
    return ::isatty(DescriptorOf(stream)) == 1;
}

int TerminalColumns(StandardStream stream) {
    struct winsize size {};
    // ioctl fails on a closed descriptor or a non-terminal; a terminal reporting no size succeeds
    // with ws_col 0.
    if (::ioctl(DescriptorOf(stream), TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}
