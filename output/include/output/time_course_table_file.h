#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "output/write_status.h"

namespace kintrace {

// What GRN.timecourses.tsv is made of. Every matrix is n x n, column-major, entry (i, j) for the
// link from variable j to variable i.
struct TimeCourseTable {
  int n = 0;
  std::span<const std::string> names;          // n names (blank-padded as the run keeps them)
  std::span<const std::string> courseHeadings; // one column heading per time course
  std::span<const double> finalNetwork;
  std::span<const std::span<const double>> courseNetworks;  // one per time course
  std::span<const int> support;                // per link: courses that support it
  double linkThreshold = 0.0;
  bool allLinks = false;  // list every link, not only those whose |weight| reaches the threshold
};

// Writes `directory`/GRN.timecourses.tsv: a first line "target", "source", "weight", the course
// headings and "support"; then one line per listed link, targets in variable order and, for each,
// sources in variable order: the target's and the source's names (as GRN.tsv writes them), the
// final weight, each course's value and the support count. Cells are tab-separated, lines end in
// CR LF, numbers are in the shortest form that reads back to the same double. Written all at once;
// a failure leaves an earlier file untouched. The lines are rendered on up to `threads` threads;
// the bytes do not depend on their number.
[[nodiscard]] WriteStatus writeTimeCourseTableFile(const std::filesystem::path& directory,
                                                   const TimeCourseTable& table, int threads = 1);

// The heading of time course k (1-based) whose marker line is `marker`: "course k", followed by
// ": " and the marker's text without its surrounding blanks when it has any.
std::string timeCourseHeading(int k, std::string_view marker);

}  // namespace kintrace
