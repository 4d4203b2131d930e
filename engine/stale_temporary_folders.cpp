// Clearing the temporary folders that killed leave-one-out runs of earlier versions left behind.
#include "engine/stale_temporary_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <system_error>

namespace kintrace {
namespace {

namespace fs = std::filesystem;

// The latest modification time of `folder` and of every entry below it (links not followed), or
// -1 when one cannot be read.
std::time_t latestChange(const fs::path& folder) {
  struct stat entry {};
  if (::lstat(folder.c_str(), &entry) != 0) return -1;
  std::time_t latest = entry.st_mtime;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (::lstat(it->path().c_str(), &entry) != 0) return -1;
    if (entry.st_mtime > latest) latest = entry.st_mtime;
  }
  return error ? -1 : latest;
}

}  // namespace

int removeStaleTemporaryFolders(const fs::path& temporaryFolder, std::string_view prefix,
                                std::chrono::seconds idle) {
  int removed = 0;
  const std::time_t now = std::time(nullptr);
  std::error_code error;
  for (fs::directory_iterator it(temporaryFolder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() != prefix.size() + 7 || !name.starts_with(prefix) || name[prefix.size()] != '-') {
      continue;
    }
    struct stat entry {};
    if (::lstat(it->path().c_str(), &entry) != 0 || !S_ISDIR(entry.st_mode) ||
        entry.st_uid != ::geteuid() || (entry.st_mode & 07777) != 0700) {
      continue;
    }
    const std::time_t latest = latestChange(it->path());
    if (latest < 0 || now - latest < idle.count()) continue;
    std::error_code ignored;
    if (fs::remove_all(it->path(), ignored) > 0 && !ignored) ++removed;
  }
  return removed;
}

}  // namespace kintrace
