#pragma once

#include <vector>

#include "core/run_plan.h"

// A front end without a window: the case mode fixed, every entry's outcome recorded in
// the order the run requested them.
class RecordingRunListener : public RunListener {
  public:
    explicit RecordingRunListener(int caseIndex) : caseIndex_(caseIndex) {}

    void PhaseStarted(RunPhase) override {}
    void EntryStarted(int, int, int) override {}
    int CaseIndex() override { return caseIndex_; }
    bool FollowsEntries() override { return true; }
    void EntryFinished(const QString& path, const QString& newPath,
                       const RenameResult& result) override {
        outcomes_.push_back({path, newPath, result});
    }
    void PhaseEnded(RunPhase) override {}

    const std::vector<EntryOutcome>& Outcomes() const { return outcomes_; }

  private:
    int caseIndex_;
    std::vector<EntryOutcome> outcomes_;
};
