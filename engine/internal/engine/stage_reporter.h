#pragma once

#include <chrono>

#include "engine/run_observer.h"

namespace kintrace {

// Reports one stage to an observer (may be null), with the time left estimated from the mean time
// per unit since the stage began.
class StageReporter {
 public:
  StageReporter(RunObserver* observer, StageProgress::Stage stage, long long total,
                int iteration = 0)
      : observer_(observer), start_(std::chrono::steady_clock::now()) {
    progress_.stage = stage;
    progress_.total = total;
    progress_.iteration = iteration;
  }

  // `done` units finished, `file` under way (Writing).
  void report(long long done, const char* file = "") {
    if (observer_ == nullptr) return;
    progress_.done = done;
    progress_.file = file;
    progress_.secondsLeft = -1.0;
    if (done > 0 && done <= progress_.total) {
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
      progress_.secondsLeft =
          elapsed.count() / static_cast<double>(done) * static_cast<double>(progress_.total - done);
    }
    observer_->onStage(progress_);
  }

 private:
  RunObserver* observer_;
  std::chrono::steady_clock::time_point start_;
  StageProgress progress_;
};

}  // namespace kintrace
