// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/stop_signals.h"

#include <signal.h>

#include <atomic>

namespace {

// Written by the handler, read by the work: a lock-free atomic is safe in a handler.
std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free);

void SetAction(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // the renames under way are not cut short
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Only async-signal-safe calls here: an atomic store and sigaction.
void OnStopSignal(int signal) {
    int none = 0;
    caught.compare_exchange_strong(none, signal);
    SetAction(SIG_DFL);
}

}  // namespace

void CatchStopSignals() {
    static std::atomic<bool> caughtAlready{false};
    if (caughtAlready.exchange(true)) return;
    SetAction(OnStopSignal);
}

int CaughtStopSignal() {
    return caught.load();
}
