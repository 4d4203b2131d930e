#pragma once

// Small helpers of the output tests: a folder's entries, a file's CR LF lines; and the shared
// scratch folder and whole-file helpers.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support/scratch_folder.h"

namespace kintrace::testing {

// Names of the entries of `folder`, sorted.
inline std::vector<std::string> entriesOf(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Splits file bytes at CR LF. Bytes after the last CR LF come back as a last line, so a missing
// line end shows up in the comparison.
inline std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const auto end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));  // an unterminated tail shows up as a last line
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace kintrace::testing
