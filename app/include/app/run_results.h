#pragma once

#include <string>
#include <vector>

#include "engine/run_observer.h"

namespace kintrace {

// What a finished run leaves for the results window, copied out of the engine's view.
struct RunResults {
  int geneCount = 0;                // G
  int variableCount = 0;            // N = G + P
  std::vector<std::string> names;   // N names without their padding blanks
  std::vector<double> network;      // N x N column-major: (i, j) is the link from j to i
  std::vector<double> deviation;    // N x N, same layout: the datasets' deviation per link
  std::vector<double> objectives;   // the joint objective after each iteration, in order
  // Each time course's own network at the end of the run (K of N x N, same layout), when the run
  // was watched in this process; empty for results read back from a folder.
  std::vector<std::vector<double>> datasetNetworks;
  // Read back from a folder's GRN.timecourses.tsv: N x N support counts, -1 for a link the file
  // does not list; empty when there is no such file. timeCourseCount is K in either case (0:
  // unknown).
  std::vector<int> supportCounts;
  int timeCourseCount = 0;
  // Read back from a folder's GRN.stability.tsv: N x N leave-one-out shares; empty when none.
  std::vector<double> stability;

  bool empty() const { return variableCount == 0; }
  double weight(int target, int source) const;     // 0-based variables
  double deviationOf(int target, int source) const;
};

// Copies the view's network, deviations, dataset networks and names (trailing blanks removed);
// keeps `objectives`.
void copyFinalNetwork(const RunResultsView& view, RunResults& results);

}  // namespace kintrace
