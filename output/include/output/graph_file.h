#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "output/write_status.h"

namespace kintrace {

inline constexpr const char* networkGraphFileName = "GRN.dot";

// Writes `directory`/GRN.dot: the fixed 27-line header, one two-line edge statement for every
// link with network(i, j) > threshold (red, normal arrowhead) or < -threshold (blue, tee
// arrowhead), source j to target i, in row order of the target, then the closing line.
// `names` holds n names of 9 characters; a name that is not a valid Graphviz identifier is written
// quoted and escaped so that Graphviz can read the file. `network` is n x n column-major.
// Written under a temporary name and renamed into place, so a failure leaves any earlier GRN.dot
// untouched.
[[nodiscard]] WriteStatus writeNetworkGraphFile(const std::filesystem::path& directory,
                                                std::span<const std::string> names,
                                                std::span<const double> network, int n,
                                                double threshold);

}  // namespace kintrace
