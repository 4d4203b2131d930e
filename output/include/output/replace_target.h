#pragma once

#include <filesystem>
#include <span>

#include "output/write_status.h"

namespace kintrace {

// Fails, without opening it, when an entry exists at `path` that a writer must not replace: a
// folder, a FIFO, a socket or a device. A plain file, a symbolic link (replaced itself, never
// followed) or nothing at all passes. The message names the path and what is there.
[[nodiscard]] WriteStatus checkReplaceable(const std::filesystem::path& path);

// Fails when the entry that writing `output` would replace is the same file (same device and
// inode, so whatever names lead there) as one of `inputs` (followed through links, as they are
// read). Inputs that do not exist are skipped. The message names both paths.
[[nodiscard]] WriteStatus checkNotAnInput(const std::filesystem::path& output,
                                          std::span<const std::filesystem::path> inputs);

// Both checks for every output of a command, before it writes any: the first failure, or success.
[[nodiscard]] WriteStatus checkOutputTargets(std::span<const std::filesystem::path> outputs,
                                             std::span<const std::filesystem::path> inputs);

}  // namespace kintrace
