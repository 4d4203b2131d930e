#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "output/write_status.h"

namespace kintrace::interchange {

// Writes `contents` to `path` byte for byte: into a new temporary file beside it (created
// exclusively, never through a symbolic link), renamed over `path` when complete; a symbolic link
// at `path` itself is replaced, not followed. On failure the temporary file is removed, `path` is
// left as it was, and the status names the file and the reason.
[[nodiscard]] WriteStatus writeWholeFile(const std::filesystem::path& path,
                                         std::string_view contents);

// Checks a written temporary file before it takes the place of the real one.
using WrittenFileCheck = std::function<WriteStatus(const std::filesystem::path& temporary)>;

// As writeWholeFile, and `check` is run on the complete temporary file before the rename: when it
// fails, the temporary file is removed, `path` is left as it was and its status is returned.
[[nodiscard]] WriteStatus writeWholeFile(const std::filesystem::path& path,
                                         std::string_view contents, const WrittenFileCheck& check);

}  // namespace kintrace::interchange
