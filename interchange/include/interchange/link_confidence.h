#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "output/status.h"
#include "engine/link_confidence.h"
#include "engine/matrix.h"

namespace kintrace::interchange {

// linkConfidence of every entry of `weights` and `deviation` (both N x N), as an N x N matrix.
Matrix linkConfidences(const Matrix& weights, const Matrix& deviation);

// The per-link deviations of the run whose network was read from `networkFile`: the file
// GRN.deviation.tsv beside it, in the layout of GRN.tsv (see parseNetworkTable).
struct RunLinkDeviation {
  bool found = false;             // false: no such file (runs of earlier versions write none)
  std::filesystem::path path;     // where it was looked for
  Matrix deviation;               // N x N when found
  std::string note;               // why a file there was not used (the run record does not list it)
};

// Looks for the deviations beside `networkFile` and reads them as the folder's run record vouches
// for them (readResultFile). No file there, or one the record does not list, is success with
// `found` false. Fails, naming the file, when it cannot be read, is not a table of `n` names and
// n x n finite numbers none of them negative, or names other variables than `networkNames` (not
// compared when empty: GRN.dat holds no names).
[[nodiscard]] Status readRunLinkDeviation(const std::filesystem::path& networkFile,
                                                     int n,
                                                     const std::vector<std::string>& networkNames,
                                                     RunLinkDeviation& result);

}  // namespace kintrace::interchange
