#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/run_inference.h"

namespace kintrace::embedding {

// One run of the engine on a worker thread that the asynchronous signals never reach
// (startWithSignalsBlocked), while the binding's thread waits in slices short enough to run the
// host language's signal handlers and deliver the queued reports between them. The destructor
// joins the worker; a binding that leaves early asks the run to stop first (through its observer).
class BackgroundRun {
 public:
  // How long one wait lasts at most: Ctrl-C and the reports are seen within it.
  static constexpr std::chrono::milliseconds waitSlice{50};

  explicit BackgroundRun(const RunRequest& request);
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  // Waits up to waitSlice for the run to end; true once it has.
  bool waitSliceForEnd();
  // Waits for the worker to end (the run's own end, or the stop its observer was asked for).
  void join();
  // The run's outcome, once it has ended (join first).
  const RunOutcome& outcome() const { return outcome_; }

 private:
  RunOutcome outcome_;
  std::mutex mutex_;
  std::condition_variable finishedChanged_;
  bool finished_ = false;
  std::thread worker_;
};

}  // namespace kintrace::embedding
