/*
 * Copies a run's final network out of a view into a RunResults and reads single links from its
 * flat matrices. copyFinalNetwork sets variableCount together with the matrices, and both readers
 * use that count as their stride, so the two must stay in step.
 */
#include "app/run_results.h"

#include <cstddef>

namespace kintrace {

// Targets of one source lie side by side: with 10 variables, source 2 and target 3 give entry 2 *
// 10 + 3 = 23. Indices count from 0 and are not checked here.
double RunResults::weight(int target, int source) const {
  return network[static_cast<std::size_t>(source) * static_cast<std::size_t>(variableCount) +
                 static_cast<std::size_t>(target)];
}

double RunResults::deviationOf(int target, int source) const {
  return deviation[static_cast<std::size_t>(source) * static_cast<std::size_t>(variableCount) +
                   static_cast<std::size_t>(target)];
}

void copyFinalNetwork(const RunResultsView& view, RunResults& results) {
  results.geneCount = view.geneCount;
  results.variableCount = view.variableCount;
  results.names.clear();
  // The full names (of the data file's names table) where the run gives them.
  if (view.fullNames.size() == view.names.size()) {
    results.names.assign(view.fullNames.begin(), view.fullNames.end());
  } else {
    for (const std::string& name : view.names) {
      const std::size_t last = name.find_last_not_of(' ');
      // A name of spaces alone still adds an empty entry, which keeps names lined up with variable
      // indices.
      results.names.push_back(last == std::string::npos ? std::string() : name.substr(0, last + 1));
    }
  }
  results.network.assign(view.finalNetwork.begin(), view.finalNetwork.end());
  results.deviation.assign(view.linkDeviation.begin(), view.linkDeviation.end());
  results.datasetNetworks.clear();
  for (std::span<const double> network : view.datasetNetworks) {
    results.datasetNetworks.emplace_back(network.begin(), network.end());
  }
  results.timeCourseCount = static_cast<int>(view.datasetNetworks.size());
  // Nothing here refills these two, so values of an earlier run would otherwise stay beside the
  // new network.
  results.supportCounts.clear();
  results.stability.clear();
}

}  // namespace kintrace
