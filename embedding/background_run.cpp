#include "embedding/background_run.h"

#include <utility>

#include "embedding/worker_thread.h"

namespace kintrace::embedding {

BackgroundRun::BackgroundRun(const RunRequest& request) {
  // The request is copied: the worker may outlive the caller's frame until join().
  worker_ = startWithSignalsBlocked([this, request] {
    RunOutcome result = runInference(request);
    std::lock_guard lock(mutex_);
    outcome_ = std::move(result);
    finished_ = true;
    finishedChanged_.notify_all();
  });
}

BackgroundRun::~BackgroundRun() { join(); }

bool BackgroundRun::waitSliceForEnd() {
  std::unique_lock lock(mutex_);
  return finishedChanged_.wait_for(lock, waitSlice, [this] { return finished_; });
}

void BackgroundRun::join() {
  if (worker_.joinable()) worker_.join();
}

}  // namespace kintrace::embedding
