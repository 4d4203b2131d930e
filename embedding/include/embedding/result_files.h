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

// Reads the files `names` of the results folder `folder` whole, as the folder's run record vouches
// for them (readRequiredInput: a result file the record does not list or that differs from it is
// refused, any other name must be a regular file), into `files` as (name, bytes) in that order.
// In a shared output folder a file another run put there since is refused rather than taken for
// this run's.
[[nodiscard]] Status readRunFiles(const std::filesystem::path& folder,
                                  const std::vector<std::string>& names,
                                  std::vector<std::pair<std::string, std::string>>& files);

}  // namespace kintrace::embedding
