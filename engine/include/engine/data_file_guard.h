#pragma once

#include <cstdint>
#include <filesystem>

#include "output/status.h"

namespace kintrace {

// The data file's identity as the run opened it: the device and inode that fstat gave for the open
// file (DataFileBytes).
struct OpenedFileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// Fails with BadDataFile when a run on `dataFile` into `outputDirectory` would write over, move or
// remove the data file: when the data file, by identity and not by name (a hard link, a symbolic
// link either way, "./GRN.dat", "../out/GRN.dat"), is an entry of the folder that a run may change
// (runMayChangeEntry: a result file, run.json, a log, the lock file), or lies in a folder of the
// output folder that a run removes (one named like a staging folder). `opened`, when given, is the
// identity of the file as it was read and is checked besides what the path leads to now. The
// message names the data file and the result file it would be. Touches nothing; a folder that
// cannot be read passes (the run then fails on it with its own message).
[[nodiscard]] Status checkDataFileOutsideResults(const std::filesystem::path& dataFile,
                                                 const std::filesystem::path& outputDirectory,
                                                 const OpenedFileIdentity* opened = nullptr);

}  // namespace kintrace
