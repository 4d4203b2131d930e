#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "output/write_status.h"

namespace kintrace {

// Checks a written temporary file before it takes the place of the real one.
using WrittenFileCheck = std::function<WriteStatus(const std::filesystem::path& temporary)>;

// Writes `contents` to `path` byte for byte, all at once: into a new temporary file beside it
// ("." name "." 16 hex digits ".tmp", created exclusively, never through a symbolic link), renamed
// over `path` when complete; a symbolic link at `path` itself is replaced, not followed. When
// `check` is given it runs on the complete temporary file before the rename, and its failure
// stops the replacement. An entry at `path` that is not a plain file or a link (a folder, FIFO,
// device or socket) is never opened or replaced (checkReplaceable). On any failure the temporary
// file is removed, `path` is left as it was, and the status names the file and the reason.
[[nodiscard]] WriteStatus writeWholeFile(const std::filesystem::path& path,
                                         std::string_view contents,
                                         const WrittenFileCheck& check = {});

}  // namespace kintrace
