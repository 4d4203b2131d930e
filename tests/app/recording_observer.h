#pragma once

#include "app/run_results.h"
#include "engine/run_observer.h"

namespace kintrace::testing {

// Keeps what a run reports directly, as the window's worker does: the final network and the
// objective of every iteration.
class RecordingObserver : public RunObserver {
 public:
  void onProgress(const RunProgress& progress) override {
    if (progress.stage == RunProgress::Stage::IterationDone) {
      results.objectives.push_back(progress.objective);
    }
  }
  void onResults(const RunResultsView& view) override { copyFinalNetwork(view, results); }

  RunResults results;
};

}  // namespace kintrace::testing
