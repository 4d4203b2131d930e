#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/results_summary.h"

namespace kintrace {

// The objectives a finished run's log holds: one per iteration (the new value of each objective
// pair; the objective before the iteration when a single dataset writes no pair), and whether the
// closing record was reached.
struct LoggedConvergence {
  std::vector<double> objectives;
  bool finished = false;
};

// Reads the iteration records of a run log's text. A field that holds no number (asterisks of a
// value too wide for its field) is taken as NaN and left out of the plot by the window.
LoggedConvergence readLoggedConvergence(std::string_view logText);

// Rebuilds what the results window shows for an earlier run from its folder: the network and
// names from GRN.tsv, the per-link deviations from GRN.deviation.tsv, the iterations and
// objectives from Kentrace.log and, when present, the data file, parameters and main lines of the
// run record run.json (without one, the link threshold is the default one and the summary says
// so). Returns false with a message naming the file and what is wrong when one of the three
// result files is missing or cannot be read, or when the log's run did not finish.
bool loadResultsFolder(const std::filesystem::path& folder, ResultsWindowContent& content,
                       std::string& message);

// Puts the leave-one-out stability of the run whose results are in `folder` (GRN.stability.tsv,
// written by that same run) into results.stability. Returns false with a message
// when the file is missing or cannot be read; results.stability is then left empty.
bool readLeaveOneOutStability(const std::filesystem::path& folder, RunResults& results,
                              std::string& message);

}  // namespace kintrace
