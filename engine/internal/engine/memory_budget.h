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
  // The room comes from RLIMIT_AS, which counts address space reserved and never touched too: the
  // stack and heap each thread reserves when it starts.
  bool addressSpace = false;
  bool known() const { return !source.empty(); }
};

// The smallest room under each limit found: with maxMemoryBytes > 0, that many bytes in all ("the
// --max-memory limit") less the process's resident memory, and always
// the cgroup's memory limit less its usage (cgroup v2 memory.max and memory.current of the
// process's cgroup and of each cgroup above it; v1 memory.limit_in_bytes and
// memory.usage_in_bytes), RLIMIT_AS less the address space in use, RLIMIT_DATA less the data
// segments in use, and MemAvailable of /proc/meminfo. Reads /proc and /sys only.
MemoryBudget currentMemoryBudget(double maxMemoryBytes);

// The address space a thread started now reserves for certain before it holds anything: its stack
// (the process's default thread stack size). A thread may reserve more: glibc gives a thread that
// allocates while the other heaps are busy a heap arena of its own, 64 MiB of address space, but
// whether it does depends on timing, so a check counts the stack only and never refuses a run
// that could start its threads.
double threadReservationBytes();

// "X.X GiB" (or MiB below one GiB), for messages.
std::string memoryText(double bytes);

}  // namespace kintrace
