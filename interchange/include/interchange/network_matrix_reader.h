#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "output/status.h"
#include "engine/matrix.h"

namespace kintrace::interchange {

// Width of one field of a network matrix file: fixed (10, 6).
inline constexpr int networkFieldWidth = 10;

// What to do with a field that holds no usable value: "**********" (the value did not fit ten
// characters: 1000 or more, or -100 or less, sign unknown), "NaN" or an infinity.
enum class UnreadableFieldPolicy {
  Fail,        // reading fails, naming every such field
  TreatAsZero  // the entry becomes 0.0 (no link) and a warning names the field
};

struct NetworkMatrix {
  Matrix weights;                     // N x N, entry (i, j) the link from variable j to variable i
  std::vector<std::string> warnings;  // one per field read as zero under TreatAsZero
  std::vector<std::string> names;     // the N column names of a network table; empty for GRN.dat
  // Fields of GRN.dat that hold no usable value (asterisks), counted under either policy; set
  // also when they make the reading fail, so that a caller can offer TreatAsZero.
  int unreadableFieldCount = 0;
};

// Parses the text of a network matrix file: N lines (LF, CR LF or CR ends; blank lines at the end
// are ignored), each of N fields of ten characters holding a number. Fails, naming the line and the
// field, when a line is shorter than 10 N characters, a field is not a number, or (under Fail) a
// field is unreadable as described above.
[[nodiscard]] Status parseNetworkMatrix(std::string_view text,
                                                   std::string_view sourceName,
                                                   UnreadableFieldPolicy policy,
                                                   NetworkMatrix& network);

// Reads the file at `path` (whole, refusing a line longer than maxLineBytes or a file larger than
// maxWholeInputBytes) and parses it as parseNetworkMatrix does. Other network formats get a reader
// of their own beside this one, filling the same NetworkMatrix.
[[nodiscard]] Status readNetworkMatrixFile(const std::filesystem::path& path,
                                                      UnreadableFieldPolicy policy,
                                                      NetworkMatrix& network);

// Parses the text of a full-precision network table (GRN.tsv): a first line of an empty cell and N
// names, then N lines of a name and N numbers, cells separated by tabs (LF, CR LF or CR line ends;
// blank lines at the end are ignored). Fails, naming the line and the cell, when a line does not
// hold N + 1 cells or a cell is not a finite number. Keeps the header's names as written.
[[nodiscard]] Status parseNetworkTable(std::string_view text,
                                                  std::string_view sourceName,
                                                  NetworkMatrix& network);

// Reads a run's network from `path`: a file whose name ends in ".tsv" is read as a network table;
// otherwise, when a file named GRN.tsv stands beside it (the full-precision copy a run writes
// next to GRN.dat), that table is read instead, and only without one the fixed-field file itself
// (readNetworkMatrixFile, with `policy`). `readFrom` is set to the file actually read.
[[nodiscard]] Status readRunNetwork(const std::filesystem::path& path,
                                               UnreadableFieldPolicy policy,
                                               NetworkMatrix& network,
                                               std::filesystem::path& readFrom);

}  // namespace kintrace::interchange
