#pragma once

#include <filesystem>
#include <span>

#include "output/file_formats.h"
#include "output/write_status.h"

namespace kintrace {

// Writes `directory`/GRN.dat: n lines of n fixed (10, 6) fields, row i of `matrix` on line i.
// `matrix` is n x n, column-major (element (i, j), 1-based, at [(i - 1) + (j - 1) * n]).
// The file is written under a temporary name in `directory` and renamed into place when complete,
// so a failure leaves any earlier GRN.dat untouched. The input is not changed. The lines are
// rendered on up to `threads` threads; the bytes do not depend on their number.
[[nodiscard]] WriteStatus writeNetworkMatrixFile(const std::filesystem::path& directory,
                                                 std::span<const double> matrix, int n,
                                                 int threads = 1);

// Writes `directory`/CC.dat: for each of the k blocks a header line "The Dataset number is  NNN",
// n lines of n fixed (10, 6) fields (an element whose magnitude is not above `threshold` is written
// as zero) and a separator line. `blocks` holds k column-major n x n matrices one after another.
// Written under a temporary name and renamed into place like writeNetworkMatrixFile, its lines
// rendered on up to `threads` threads like those of GRN.dat.
[[nodiscard]] WriteStatus writeCoexpressionFile(const std::filesystem::path& directory,
                                                std::span<const double> blocks, int k, int n,
                                                double threshold, int threads = 1);

}  // namespace kintrace
