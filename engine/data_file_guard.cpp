// The check that a run never writes over its own data file, by identity rather than by name.
#include "engine/data_file_guard.h"

#include <sys/stat.h>

#include <string>
#include <system_error>
#include <vector>

#include "engine/text_input.h"
#include "output/result_set.h"

namespace kintrace {
namespace {

namespace fs = std::filesystem;

struct Identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const Identity&) const = default;
};

void addStat(const fs::path& path, bool followLinks, std::vector<Identity>& identities) {
  struct stat entry {};
  const int result = followLinks ? ::stat(path.c_str(), &entry) : ::lstat(path.c_str(), &entry);
  if (result == 0) {
    identities.push_back({static_cast<std::uint64_t>(entry.st_dev),
                          static_cast<std::uint64_t>(entry.st_ino)});
  }
}

bool contains(const std::vector<Identity>& identities, const Identity& identity) {
  for (const Identity& known : identities) {
    if (known == identity) return true;
  }
  return false;
}

std::string shown(const fs::path& path) { return controlCharactersEscaped(path.string()); }

}  // namespace

Status checkDataFileOutsideResults(const fs::path& dataFile, const fs::path& outputDirectory,
                                   const OpenedFileIdentity* opened) {
  // The data file itself: the file it leads to (as read, and now) and the entry it names, which is
  // a link when the path is one.
  std::vector<Identity> file;
  if (opened != nullptr) file.push_back({opened->device, opened->inode});
  addStat(dataFile, true, file);
  addStat(dataFile, false, file);
  // The folders that hold it: the one the path names and the one it resolves to.
  std::vector<Identity> folders;
  const fs::path parent = dataFile.parent_path();
  addStat(parent.empty() ? fs::path(".") : parent, true, folders);
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(dataFile, error);
  if (!error) addStat(resolved.parent_path(), true, folders);

  for (fs::directory_iterator it(outputDirectory, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!runMayChangeEntry(name)) continue;
    std::vector<Identity> entry;
    addStat(it->path(), false, entry);
    addStat(it->path(), true, entry);
    bool same = false;
    for (const Identity& identity : entry) same = same || contains(file, identity);
    if (same) {
      return Status::badDataFile(
          "cannot run on the data file " + shown(dataFile) + ": it is " + shown(it->path()) +
          ", a file that a run into " + shown(outputDirectory) +
          " writes over or removes, so the run would destroy its own data; copy the data file "
          "to another name or folder, or choose another output folder");
    }
    struct stat kind {};
    if (::lstat(it->path().c_str(), &kind) == 0 && S_ISDIR(kind.st_mode)) {
      const Identity folder{static_cast<std::uint64_t>(kind.st_dev),
                            static_cast<std::uint64_t>(kind.st_ino)};
      if (contains(folders, folder)) {
        return Status::badDataFile(
            "cannot run on the data file " + shown(dataFile) + ": it lies in " +
            shown(it->path()) + ", a folder that a run into " + shown(outputDirectory) +
            " removes, so the run would destroy its own data; move the data file out of it, or "
            "choose another output folder");
      }
    }
  }
  return Status::success();
}

}  // namespace kintrace
