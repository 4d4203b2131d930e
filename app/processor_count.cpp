/*
 * Counts the CPUs the calling thread may run on, never returning less than 1.
 */
#include "app/processor_count.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace kintrace {

int usableProcessorCount() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
    const int allowed = CPU_COUNT(&mask);
    if (allowed > 0) return allowed;
  }
  // hardware_concurrency() may return 0 when the count is unknown.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace kintrace
