// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Threads that count how many were asked for, and start none when the test says so, as a
// system short of threads does.

#include <atomic>

#include "platform/threads.h"

class CountingThreads : public Threads {
  public:
    bool refuse = false;
    std::atomic<int> asked = 0;

    std::thread Start(std::function<void()> work) override {
        ++asked;
        if (refuse) return {};
        return std::thread(std::move(work));
    }
};
