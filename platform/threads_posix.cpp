// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/threads.h"

#include <system_error>

namespace {

class SystemThreadStarter : public Threads {
  public:
    std::thread Start(std::function<void()> work) override {
        try {
            return std::thread(std::move(work));
        } catch (const std::system_error&) {
            // The callable may already be moved out of work here, so a caller that falls back must
            // have kept its own copy.
            return {};
        }
    }
};

}  // namespace

Threads& SystemThreads() {
    static SystemThreadStarter threads;
    return threads;
}
