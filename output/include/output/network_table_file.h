#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "output/file_formats.h"
#include "output/write_status.h"

namespace kintrace {

// Writes `directory`/GRN.tsv, the network in full precision for other tools: a first line of an
// empty cell and the n names, then one line per target i: names[i] and row i of `matrix`, cells
// separated by tabs, lines ended by CR LF. Each value is written in the shortest form that reads
// back to the same double (std::to_chars). Names are written without their trailing blanks, with
// control characters and backslashes as \xHH escapes so that a cell never holds a tab or a line
// end. `matrix` is n x n, column-major; `names` holds at least n names. Written under a temporary
// name and renamed into place when complete; a failure leaves any earlier GRN.tsv untouched. The
// lines are rendered on up to `threads` threads; the bytes do not depend on their number.
[[nodiscard]] WriteStatus writeNetworkTableFile(const std::filesystem::path& directory,
                                                std::span<const std::string> names,
                                                std::span<const double> matrix, int n,
                                                int threads = 1);

// Writes `directory`/GRN.deviation.tsv: `deviation` (n x n, column-major, entry (i, j) for the
// link from variable j to variable i) in the layout and with the guarantees of GRN.tsv above.
[[nodiscard]] WriteStatus writeLinkDeviationFile(const std::filesystem::path& directory,
                                                 std::span<const std::string> names,
                                                 std::span<const double> deviation, int n,
                                                 int threads = 1);

// Writes `directory`/GRN.stability.tsv: `stability` (n x n, column-major, per link the share of
// the leave-one-out runs that keep it) in the layout and with the guarantees of GRN.tsv above.
[[nodiscard]] WriteStatus writeLinkStabilityFile(const std::filesystem::path& directory,
                                                 std::span<const std::string> names,
                                                 std::span<const double> stability, int n,
                                                 int threads = 1);

// A name as GRN.tsv writes it: trailing blanks dropped, bytes below 0x20, 0x7F and the backslash
// written as \xHH.
std::string networkTableName(std::string_view name);

}  // namespace kintrace
