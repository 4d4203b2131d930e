#pragma once

// Fork-join helper for the engine's independent work items (the programmes of one pass, the pairs
// of the mutual information). Private to the engine library.

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "numeric/numerical_warnings.h"

namespace kintrace {

// Number of workers to start for `itemCount` items when the run allows `threadCount` threads
// (0 or less: one per hardware thread). Never more workers than items, never fewer than one.
inline int workerCountFor(int threadCount, int itemCount) {
  int threads = threadCount;
  if (threads <= 0) {
    threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  }
  return std::max(1, std::min(threads, itemCount));
}

// Runs body(worker, item) for every item in 0..itemCount-1 on `workerCount` workers (worker is
// 0..workerCount-1, so a body can keep per-worker scratch storage). Items are handed out through
// an atomic counter, so which worker runs which item varies; bodies must therefore write only
// storage that belongs to their item. Returns when every item is done. The first exception thrown
// by a body stops the hand-out and is rethrown here.
template <typename Body>
void parallelFor(int itemCount, int workerCount, Body&& body) {
  if (itemCount <= 0) {
    return;
  }
  if (workerCount <= 1) {
    for (int item = 0; item < itemCount; ++item) {
      body(0, item);
    }
    return;
  }
  std::atomic<int> nextItem{0};
  std::atomic<bool> failed{false};
  std::exception_ptr firstError;
  std::mutex errorMutex;
  auto work = [&](int worker) {
    // Each pass takes the next unclaimed item; the loop ends when all are claimed or one failed.
    while (!failed.load(std::memory_order_relaxed)) {
      const int item = nextItem.fetch_add(1, std::memory_order_relaxed);
      if (item >= itemCount) {
        return;
      }
      try {
        body(worker, item);
      } catch (...) {
        std::lock_guard<std::mutex> lock(errorMutex);
        if (!firstError) {
          firstError = std::current_exception();
        }
        failed.store(true, std::memory_order_relaxed);
      }
    }
  };
  {
    std::vector<std::jthread> helpers;
    helpers.reserve(static_cast<std::size_t>(workerCount - 1));
    for (int worker = 1; worker < workerCount; ++worker) {
      helpers.emplace_back(work, worker);
    }
    work(0);
  }  // the jthreads join here
  if (firstError) {
    std::rethrow_exception(firstError);
  }
}

// Passes the warnings of several workers on to one sink, one call at a time.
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

}  // namespace kintrace
