// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "core/run/run_plan.h"

// A front end without a window: every entry's outcome recorded in the order the run
// requested them.
class RecordingRunListener : public RunListener {
  public:
    void PhaseStarted(RunPhase) override {}
    void EntryStarted(int, int, int) override {}
    bool FollowsEntries() override { return true; }
    void EntryFinished(const QString& path, const QString& newPath,
                       const RenameResult& result) override {
        outcomes_.push_back({path, newPath, result});
    }
    void PhaseEnded(RunPhase) override {}

    const std::vector<EntryOutcome>& Outcomes() const { return outcomes_; }

  private:
    std::vector<EntryOutcome> outcomes_;
};
