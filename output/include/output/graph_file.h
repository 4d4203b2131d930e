#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "output/file_formats.h"
#include "output/write_status.h"

namespace kintrace {

// Writes `directory`/GRN.dot: the fixed 27-line header, one two-line edge statement for every
// link with network(i, j) > threshold (red, normal arrowhead) or < -threshold (blue, tee
// arrowhead), source j to target i, in row order of the target, then the closing line.
// `names` holds n names of 9 characters; a name that is not a valid Graphviz identifier is written
// quoted and escaped so that Graphviz can read the file. `network` is n x n column-major.
// Variables keep one node each: a variable whose name equals an earlier variable's is written
// with an ID of its own, "<name padded to 9>#<its number>", declared with the name as its label
// right after the header (only when it has an edge). A file without equal names holds no such line.
// (The data-file reader tells the user of gene names that become equal when cut.)
// Written under a temporary name and renamed into place, so a failure leaves any earlier GRN.dot
// untouched.
// The nine or more columns that stand for the variable `name` in an edge line. A name that the DOT
// language reads as one identifier or numeral (trailing blanks are whitespace there) is written as
// stored, renderText(name, 9). Any other name (an inner or leading blank, a hyphen, a dot outside a
// numeral, a quote, a leading digit, a DOT keyword, a non-ASCII byte, an empty name...) is written
// without its trailing padding, inside double quotes with '"' and '\\' escaped, and blank-padded
// on the right to 9 columns. A control character of the name but the tab is written \\xHH, which
// Graphviz shows as the four characters \xHH.
std::string graphNodeField(std::string_view name);

// The edge lines of each target are rendered on up to `threads` threads, a few targets per thread
// at a time, and written in target order: the bytes do not depend on the thread count.
[[nodiscard]] WriteStatus writeNetworkGraphFile(const std::filesystem::path& directory,
                                               std::span<const std::string> names,
                                               std::span<const double> network, int n,
                                               double threshold, int threads = 1);

}  // namespace kintrace
