#pragma once

// Fork-join helper for the engine's independent work items (the programmes of one pass, the pairs
// of the mutual information). Private to the engine library.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "engine/processor_count.h"


namespace kintrace {

// Threads to use when `requested` are asked for: `requested` when positive, otherwise one per
// processor the process may run on (usableProcessorCount).
inline int resolvedThreadCount(int requested) {
  if (requested > 0) return requested;
  return usableProcessorCount();
}

// Number of workers to start for `itemCount` items when the run allows `threadCount` threads
// (resolvedThreadCount). Never more workers than items, never fewer than one.
inline int workerCountFor(int threadCount, int itemCount) {
  return std::max(1, std::min(resolvedThreadCount(threadCount), itemCount));
}

// Size of the blocks that caches and cores exchange. Per-worker state written in an inner loop
// sits on blocks of its own so that workers do not take a block from each other on every write.
inline constexpr std::size_t cacheLineBytes = 64;

// One worker's state on cache lines of its own: keep a std::vector<WorkerSlot<T>> with one entry
// per worker instead of a std::vector<T>, whose neighbouring entries share lines.
template <typename T>
struct alignas(cacheLineBytes) WorkerSlot {
  T value;
};

// Item order for parallelForInOrder that hands out the costliest items first (longest processing
// time first), so that the items left for the end of a pass are the cheap ones and the workers
// finish close together. cost(item) gives an estimate in any unit; equal costs keep item order.
template <typename Cost>
std::vector<int> costliestFirst(int itemCount, Cost&& cost) {
  std::vector<int> order(static_cast<std::size_t>(std::max(itemCount, 0)));
  std::iota(order.begin(), order.end(), 0);
  std::vector<double> costs(order.size());
  for (int item = 0; item < itemCount; ++item) {
    costs[static_cast<std::size_t>(item)] = static_cast<double>(cost(item));
  }
  std::stable_sort(order.begin(), order.end(), [&](int left, int right) {
    return costs[static_cast<std::size_t>(left)] > costs[static_cast<std::size_t>(right)];
  });
  return order;
}

// Like parallelFor below, but hands the items out in the order `order` lists them (null: 0, 1,
// 2, ...); `order`, when given, holds every item of 0..itemCount-1 once. With one worker the items
// run in that order on the calling thread. Which item a body runs must not change what it writes, so
// results are the same whatever the order and the worker count.
template <typename Body>
void parallelForInOrder(int itemCount, int workerCount, const std::vector<int>* order,
                        Body&& body) {
  if (itemCount <= 0) {
    return;
  }
  auto itemAt = [&](int position) {
    return order == nullptr ? position : (*order)[static_cast<std::size_t>(position)];
  };
  if (workerCount <= 1) {
    for (int position = 0; position < itemCount; ++position) {
      body(0, itemAt(position));
    }
    return;
  }
  // The counter sits on a line of its own: every hand-out writes it.
  struct alignas(cacheLineBytes) Counter {
    std::atomic<int> next{0};
  } counter;
  std::atomic<int>& nextItem = counter.next;
  std::atomic<bool> failed{false};
  std::exception_ptr firstError;
  std::mutex errorMutex;
  auto work = [&](int worker) {
    // Each pass takes the next unclaimed item; the loop ends when all are claimed or one failed.
    while (!failed.load(std::memory_order_relaxed)) {
      const int position = nextItem.fetch_add(1, std::memory_order_relaxed);
      if (position >= itemCount) {
        return;
      }
      try {
        body(worker, itemAt(position));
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

// Runs body(worker, item) for every item in 0..itemCount-1 on `workerCount` workers (worker is
// 0..workerCount-1, so a body can keep per-worker scratch storage). Items are handed out through
// an atomic counter, so which worker runs which item varies; bodies must therefore write only
// storage that belongs to their item. Returns when every item is done. The first exception thrown
// by a body stops the hand-out and is rethrown here.
template <typename Body>
void parallelFor(int itemCount, int workerCount, Body&& body) {
  parallelForInOrder(itemCount, workerCount, nullptr, body);
}

}  // namespace kintrace
