#pragma once

#include <filesystem>
#include <string_view>

#include "output/write_status.h"

namespace kintrace::interchange {

// Writes `contents` to `path` byte for byte: into a temporary file beside it, renamed over `path`
// when complete. On failure the temporary file is removed, `path` is left as it was, and the
// status names the file and the reason.
[[nodiscard]] WriteStatus writeWholeFile(const std::filesystem::path& path,
                                         std::string_view contents);

}  // namespace kintrace::interchange
