#pragma once

// How much memory a run may still take, and the check of an estimate against it, so that a run
// too large for its limits stops with a message before it allocates, instead of being killed or
// pushing the machine into swap. Private to the engine library.

#include <string>

namespace kintrace {

// The memory a run may use: `bytes` beyond what the process holds now, and where that figure comes
// from, for messages ("the --max-memory limit", "the cgroup limit (memory.max of /sys/...)", ...).
// bytes <= 0 with an empty `source`: nothing is known, no limit applies.
struct MemoryBudget {
  double bytes = 0.0;
  std::string source;
  bool known() const { return !source.empty(); }
};

// The smallest room under each limit found: with maxMemoryBytes > 0, that many bytes in all ("the
// --max-memory limit") less the process's resident memory, and always
// the cgroup's memory limit less its usage (cgroup v2 memory.max and memory.current of the
// process's cgroup and of each cgroup above it; v1 memory.limit_in_bytes and
// memory.usage_in_bytes), RLIMIT_AS less the address space in use, RLIMIT_DATA less the data
// segments in use, and MemAvailable of /proc/meminfo. Reads /proc and /sys only.
MemoryBudget currentMemoryBudget(double maxMemoryBytes);

// "X.X GiB" (or MiB below one GiB), for messages.
std::string memoryText(double bytes);

}  // namespace kintrace
