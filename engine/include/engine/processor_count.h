#pragma once

// How many processors a run's default thread count takes.

#include <sched.h>

#include <algorithm>
#include <thread>

namespace kintrace {

// Processors this process may run on: its CPU affinity mask (taskset, a batch system's cpuset),
// not every processor of the machine; the machine's count when the mask cannot be read.
inline int usableProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace kintrace
