// Loaded into kintrace-cli and kintrace-mpi with LD_PRELOAD by the tests of the real programs:
// wraps the C library's rename so that chosen calls fail, and records every call. The unit tests
// of a result set fail its calls through a fake SetFileSystem instead; this wrapper is for what
// only the real process shows: its exit status and messages, and a signal that arrives between two
// renames of the commit.
//   KINTRACE_RENAME_LOG     file that receives one line "from\tto" per call
//   KINTRACE_RENAME_FAILING calls that fail with EACCES, counted from 1: "9", "9,11" or "9-" (the
//                           9th and every later one)
//   KINTRACE_RENAME_SIGNAL_AT  the call before which the process sends itself SIGTERM (a user's
//                           kill arriving while the results are put in place)
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int callCount = 0;

bool failing(int call) {
  const char* list = std::getenv("KINTRACE_RENAME_FAILING");
  if (list == nullptr) return false;
  for (const char* item = list; *item != '\0';) {
    char* end = nullptr;
    const long first = std::strtol(item, &end, 10);
    if (end == item) return false;
    if (*end == '-') {
      if (call >= first) return true;
      ++end;
    } else if (call == first) {
      return true;
    }
    item = *end == ',' ? end + 1 : end;
  }
  return false;
}

void record(const char* from, const char* to) {
  const char* log = std::getenv("KINTRACE_RENAME_LOG");
  if (log == nullptr) return;
  const int file = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (file < 0) return;
  const std::string line = std::string(from) + '\t' + to + '\n';
  (void)!::write(file, line.data(), line.size());
  ::close(file);
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
  record(from, to);
  ++callCount;
  if (const char* at = std::getenv("KINTRACE_RENAME_SIGNAL_AT");
      at != nullptr && std::atoi(at) == callCount) {
    ::kill(::getpid(), SIGTERM);
  }
  if (failing(callCount)) {
    errno = EACCES;
    return -1;
  }
  return real(from, to);
}
