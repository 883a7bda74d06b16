// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/stop_signals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a child process that catches the stop signals makes of Signals, sent to itself
// one after another: how it ended (its exit status, or the signal that ended it).
struct ChildEnd {
    bool bySignal = false;
    int number = -1;  // the signal, or the exit status
};

// The child exits with 1 when a signal was noted before any came, with 2 when the one
// noted is not the first that came.
ChildEnd RunChild(std::initializer_list<int> signals) {
    const pid_t child = ::fork();
    if (child == 0) {
        CatchStopSignals();
        CatchStopSignals();  // a second call changes nothing
        if (CaughtStopSignal() != 0) ::_exit(1);
        for (const int signal : signals) {
            ::raise(signal);  // delivered before raise returns
            if (CaughtStopSignal() != signals.begin()[0]) ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return {};
    if (WIFSIGNALED(status)) return {true, WTERMSIG(status)};
    return {false, WEXITSTATUS(status)};
}

// The first signal is only noted; a second, of either kind, ends the program as it would
// have without the catching.
TEST(StopSignals, TheFirstIsNotedAndASecondEndsTheProgram) {
    const struct {
        const char* name;
        std::initializer_list<int> signals;
        bool bySignal;
        int number;
    } cases[] = {
        {"SIGINT", {SIGINT}, false, 0},
        {"SIGTERM", {SIGTERM}, false, 0},
        {"SIGINT twice", {SIGINT, SIGINT}, true, SIGINT},
        {"SIGINT then SIGTERM", {SIGINT, SIGTERM}, true, SIGTERM},
    };
    for (const auto& c : cases) {
        const ChildEnd end = RunChild(c.signals);
        EXPECT_EQ(end.bySignal, c.bySignal) << c.name;
        EXPECT_EQ(end.number, c.number) << c.name;
    }
}

}  // namespace
