#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "output/status.h"

namespace kintrace::embedding {

// Puts a run's files (name, bytes) into `folder` the way a run does: under the folder's lock
// (failing at once when another run holds it), staged, and renamed into place together, so that
// either all of them replace the earlier set or none does. `logName` names the run log among them.
[[nodiscard]] Status writeResultFiles(const std::filesystem::path& folder,
                                      const std::vector<std::pair<std::string, std::string>>& files,
                                      const std::string& logName);

}  // namespace kintrace::embedding
