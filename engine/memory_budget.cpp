// The room under the process's memory limits, read from /proc and /sys.
#include "engine/memory_budget.h"
#include "output/number_text.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>


#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <utility>

namespace kintrace {

namespace {

// Finds the tightest memory limit on the process and the room left under it. currentMemoryBudget
// passes one Room through a series of probes: the caller's own limit, cgroups, two resource
// limits, then the machine's available memory. Limits are reduced by what is already used, and
// Room keeps the smallest offer together with the text naming its source. A limit that cannot be
// read makes no offer.
double pageBytes() {
  const long size = sysconf(_SC_PAGE_SIZE);
  return size > 0 ? static_cast<double>(size) : 4096.0;
}

// Field `index` (0-based) of /proc/self/statm, in bytes, or -1.
double statmBytes(int index) {
  std::ifstream statm("/proc/self/statm");
  double pages = -1.0;
  // The fields can only be reached in order: index 1 takes two reads, and pages keeps the second.
  for (int field = 0; field <= index; ++field) {
    if (!(statm >> pages)) return -1.0;
  }
  return pages * pageBytes();
}

// The first number in the file at `path`, or -1 (also for "max", cgroup v2's "no limit").
double numberIn(const std::string& path) {
  std::ifstream file(path);
  double value = -1.0;
  if (!(file >> value)) return -1.0;
  return value;
}

// Starts at infinity, so any finite offer beats it, and an empty source means that none came. On a
// tie the earlier offer stays. The room goes negative when use already exceeds a limit.
struct Room {
  double bytes = std::numeric_limits<double>::infinity();
  std::string source;
  bool addressSpace = false;
  void offer(double candidate, std::string from, bool ofAddressSpace = false) {
    if (candidate < bytes) {
      bytes = candidate;
      source = std::move(from);
      addressSpace = ofAddressSpace;
    }
  }
};

// A cgroup memory limit this large is v1's way of saying "none".
constexpr double unlimitedCgroupBytes = 1e18;

// The cgroup of this process at `path` in the hierarchy mounted at `mount`, and every cgroup above
// it, v2 (memory.max, memory.current) or v1 (memory.limit_in_bytes, memory.usage_in_bytes) files.
void offerCgroupLimits(const std::string& mount, std::string path, const char* limitFile,
                       const char* usageFile, Room& room) {
  // A limit on any ancestor binds too, so each level makes its own offer: "/a/b", then "/a", then
  // "/", which is the mount itself.
  for (;;) {
    const std::string folder = mount + (path == "/" ? "" : path);
    const double limit = numberIn(folder + "/" + limitFile);
    if (limit > 0.0 && limit < unlimitedCgroupBytes) {
      const double usage = numberIn(folder + "/" + usageFile);
      // Usage that could not be read arrives as -1 and counts as zero, which leaves the whole
      // limit as room.
      room.offer(limit - (usage > 0.0 ? usage : 0.0),
                 std::string("the cgroup limit of ") + memoryText(limit) + " (" + folder + "/" +
                     limitFile + ")");
    }
    if (path.empty() || path == "/") return;
    const std::size_t slash = path.find_last_of('/');
    // A path without a slash also becomes "/", so the walk always reaches its exit.
    path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
  }
}

void offerCgroups(Room& room) {
  std::ifstream cgroups("/proc/self/cgroup");
  std::string line;
  while (std::getline(cgroups, line)) {
    // hierarchy-id:controllers:path
    const std::size_t first = line.find(':');
    // A missing first colon carries npos into second, so the one test below rejects both kinds of
    // malformed line.
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    // The v2 entry has the form "0::/path", with id 0 and no controllers.
    if (line.compare(0, first, "0") == 0 && controllers.empty()) {
      offerCgroupLimits("/sys/fs/cgroup", path, "memory.max", "memory.current", room);
    } else if (controllers == "memory") {
      offerCgroupLimits("/sys/fs/cgroup/memory", path, "memory.limit_in_bytes",
                        "memory.usage_in_bytes", room);
    }
  }
}

void offerResourceLimit(int resource, const char* name, double inUse, Room& room) {
  rlimit limit{};
  // rlim_cur is the soft limit, the one the kernel enforces.
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  const double bytes = static_cast<double>(limit.rlim_cur);
  room.offer(bytes - (inUse > 0.0 ? inUse : 0.0),
             std::string(name) + " of " + memoryText(bytes) + " (ulimit)", resource == RLIMIT_AS);
}

void offerAvailableMemory(Room& room) {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  double kilobytes = 0.0;
  std::string unit;
  // Entries such as HugePages_Total have no unit and would put these reads out of step, but
  // MemAvailable comes before them.
  while (meminfo >> key >> kilobytes >> unit) {
    if (key == "MemAvailable:") {
      // This figure already leaves out memory in use, so nothing is subtracted.
      room.offer(kilobytes * 1024.0, "the memory available on this machine (MemAvailable)");
      return;
    }
  }
}

}  // namespace

std::string memoryText(double bytes) {
  constexpr double mebibyte = 1024.0 * 1024.0;
  if (bytes >= 1024.0 * mebibyte) return fixedNumberText(bytes / (1024.0 * mebibyte), 1) + " GiB";
  return fixedNumberText(bytes / mebibyte, 1) + " MiB";
}

MemoryBudget currentMemoryBudget(double maxMemoryBytes) {
  Room room;
  // Zero or a negative value means that the caller sets no limit.
  if (maxMemoryBytes > 0.0) {
    const double resident = statmBytes(1);
    room.offer(maxMemoryBytes - (resident > 0.0 ? resident : 0.0),
               "the --max-memory limit of " + memoryText(maxMemoryBytes));
  }
  offerCgroups(room);
  offerResourceLimit(RLIMIT_AS, "RLIMIT_AS", statmBytes(0), room);
  // Field 5 of statm counts data and stack pages; field 0 above is the whole virtual size.
  offerResourceLimit(RLIMIT_DATA, "RLIMIT_DATA", statmBytes(5), room);
  offerAvailableMemory(room);
  // Without an offer the bytes are still infinite, so a default budget is returned instead.
  if (room.source.empty()) return {};
  return {room.bytes, room.source, room.addressSpace};
}

double threadReservationBytes() {
  double stack = 8.0 * 1024.0 * 1024.0;  // glibc's default when it cannot be asked
  pthread_attr_t defaults;
  if (pthread_getattr_default_np(&defaults) == 0) {
    std::size_t size = 0;
    // A failed query or a zero size keeps the fallback above.
    if (pthread_attr_getstacksize(&defaults, &size) == 0 && size > 0) {
      stack = static_cast<double>(size);
    }
    pthread_attr_destroy(&defaults);
  }
  return stack;
}

}  // namespace kintrace
