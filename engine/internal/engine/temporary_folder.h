#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "output/status.h"

namespace kintrace {

// A new private folder in the system's temporary folder, removed with everything in it when the
// object goes.
class TemporaryFolder {
 public:
  TemporaryFolder() = default;
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  // Creates it, named `prefix` and six random characters.
  Status create(const std::string& prefix) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return Status::cannotWrite("no temporary folder: " + error.message());
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      return Status::cannotWrite("cannot create a temporary folder in " + base.string() + ": " +
                                 std::error_code(errno, std::generic_category()).message());
    }
    path_ = pattern;
    return Status::success();
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kintrace
