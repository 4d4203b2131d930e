#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/matrix.h"
#include "output/status.h"

namespace kintrace::interchange {

// Per-link figures that a run writes beside its network: each link's support across the time
// courses (GRN.timecourses.tsv) and its leave-one-out stability (GRN.stability.tsv).
struct RunLinkFigures {
  bool found = false;          // false: no such file beside the network (older runs, or a run
                               // without that option)
  std::filesystem::path path;  // where it was looked for
  Matrix values;               // N x N, entry (i, j) for the link from j to i; see the readers
  int timeCourses = 0;         // support only: K, the number of course columns
  std::string note;            // why a file there was not used (the run record does not list it)
};

// Both readers read their file as the folder's run record vouches for it (readResultFile): a file
// the record does not list counts as none, with `note` saying why.
//
// Reads GRN.timecourses.tsv beside `networkFile`: `values` holds each listed link's support count
// and -1 for a link the file does not list (it lists only the links that reached the run's link
// threshold unless the run was given --all-links). `names` are the network's N variable names as
// GRN.tsv writes them. No file is success with `found` false; a file that is not such a table
// (header, names, counts between 0 and K) fails with a message naming it and the line.
[[nodiscard]] Status readRunLinkSupport(const std::filesystem::path& networkFile,
                                        const std::vector<std::string>& names,
                                        RunLinkFigures& result);

// Reads GRN.stability.tsv beside `networkFile` (GRN.tsv's layout, n names, shares from 0 to 1).
// `names` is compared with the file's names when not empty. No file is success with `found`
// false.
[[nodiscard]] Status readRunLinkStability(const std::filesystem::path& networkFile, int n,
                                          const std::vector<std::string>& names,
                                          RunLinkFigures& result);

// Scores that rank links by `primary` and, among equal primaries, by |weight| (ranksAhead,
// link_rank.h: a NaN primary behind every number): each link gets 1 + the number of distinct ranks
// behind its own, so that exact ties on both stay tied. Both matrices are N x N.
Matrix rankedByThenWeight(const Matrix& primary, const Matrix& weights);

}  // namespace kintrace::interchange
