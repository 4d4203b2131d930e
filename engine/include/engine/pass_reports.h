#pragma once

// What the threads solving one pass share: their numerical warnings, passed on one at a time, and
// the count of solved programmes, reported in increasing order. For every pass solver (the
// threads of this process, the ranks of the MPI program).

#include <mutex>
#include <string_view>

#include "engine/run_observer.h"
#include "numeric/numerical_warnings.h"

namespace kintrace {

// Passes the warnings of several threads on to one sink (may be null: then nothing), one call at
// a time.
class SerialisedWarningSink final : public NumericalWarningSink {
 public:
  explicit SerialisedWarningSink(NumericalWarningSink* target) : target_(target) {}
  void warn(std::string_view message) override {
    if (target_ == nullptr) {
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    target_->warn(message);
  }

 private:
  NumericalWarningSink* target_;
  std::mutex mutex_;
};

// Counts the solved programmes of a pass of `count` and reports each to `observer` (may be null)
// with onProgrammeSolved, 1 to count in order: the count and its report share one lock, so that
// reports from different threads neither overlap nor arrive out of order.
class SolvedProgrammeCounter {
 public:
  SolvedProgrammeCounter(RunObserver* observer, int count) : observer_(observer), count_(count) {}
  // `programmes` more are solved.
  void solved(int programmes) {
    if (observer_ == nullptr) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    for (int p = 0; p < programmes; ++p) observer_->onProgrammeSolved(++solved_, count_);
  }

 private:
  RunObserver* observer_;
  int count_;
  int solved_ = 0;
  std::mutex mutex_;
};

}  // namespace kintrace
