// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Starting a thread: the listing and the ordering hand part of their work to threads of
// their own. Abstract so that tests can refuse a thread, as a system short of them does.

#include <functional>
#include <thread>

class Threads {
  public:
    virtual ~Threads() = default;

    // Starts Work on a thread of its own. The thread is not joinable when the system
    // will not start one; Work is then not done, and the caller does it itself.
    virtual std::thread Start(std::function<void()> work) = 0;
};

// The threads of this process. Lives for the whole program.
Threads& SystemThreads();
