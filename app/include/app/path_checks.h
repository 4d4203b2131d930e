#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kintrace {

// What the window says about a chosen data file after reading its header: whether it can be used
// and one line of text, "K time courses, G genes, M points" or the reader's message saying why
// not (naming the file and the line).
struct DataFileSummary {
  bool usable = false;
  std::string text;
};
DataFileSummary summarizeDataFile(const std::filesystem::path& dataFile);

// `path` made absolute against the working directory and normalised, without a trailing
// separator ("" is the working directory).
std::filesystem::path absolutePath(const std::filesystem::path& path);

// Why the run could not write into `folder` (absolute), or nothing when it can: the folder must
// exist, be a folder and take a new file (checked by creating and removing one, which also holds
// for users whom permission bits do not stop). The message names the absolute path.
std::optional<std::string> outputFolderProblem(const std::filesystem::path& folder);

}  // namespace kintrace
