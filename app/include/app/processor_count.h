#pragma once

namespace kintrace {

// The processors this process may run on: those of its CPU affinity mask (taskset, cgroup cpusets
// and batch systems narrow it), else the machine's hardware threads; at least 1.
int usableProcessorCount();

}  // namespace kintrace
