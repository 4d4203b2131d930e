/*
 * Writes a set of files into an output folder as one unit, and reads named files back from such a
 * folder. Writing follows a fixed order: lock the folder, prepare the result set, write each file
 * to its temporary place, then commit.
 */
#include "embedding/result_files.h"

#include <chrono>
#include <utility>

#include "interchange/results_folder_reader.h"
#include "output/output_lock.h"
#include "output/result_set.h"
#include "output/whole_file.h"

namespace kintrace::embedding {

Status writeResultFiles(const std::filesystem::path& folder,
                        const std::vector<std::pair<std::string, std::string>>& files,
                        const std::string& logName) {
  // Declared before the result set, so it is destroyed after it and outlives it on each return
  // path.
  OutputFolderLock lock;
  if (WriteStatus locked = lock.acquire(folder, std::chrono::milliseconds(0)); !locked.ok) {
    return Status::fromWrite(locked);
  }
  ResultSet results{folder};
  if (WriteStatus prepared = results.prepare(); !prepared.ok) return Status::fromWrite(prepared);
  for (const auto& [name, text] : files) {
    const std::filesystem::path path =
        name == logName ? results.runningLogPath() : results.stagingDirectory() / name;
    if (WriteStatus written = writeWholeFile(path, text); !written.ok) {
      // One failed write gives up the whole set, and the files after it are not tried.
      results.abandon();
      return Status::fromWrite(written);
    }
  }
  return Status::fromWrite(results.commit(&lock));
}

// If the second of three names is refused, `files` is left holding the first alone.
Status readRunFiles(const std::filesystem::path& folder, const std::vector<std::string>& names,
                    std::vector<std::pair<std::string, std::string>>& files) {
  files.clear();
  for (const std::string& name : names) {
    std::string text;
    if (Status read = interchange::readRequiredInput(folder / name, text); !read.ok()) return read;
    files.emplace_back(name, std::move(text));
  }
  return Status::success();
}

}  // namespace kintrace::embedding
