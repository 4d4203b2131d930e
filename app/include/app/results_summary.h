#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/run_results.h"
#include "engine/inference_parameters.h"
#include "engine/run_inference.h"

namespace kintrace {

struct SummaryRow {
  std::string label;
  std::string value;
};

// Everything the results window shows for one finished run.
struct ResultsWindowContent {
  std::string title;                // "Results: " and the data file's name
  std::vector<SummaryRow> summary;  // see summaryRows
  std::string outputFolder;         // absolute
  double linkThreshold = 0.0;       // links are the entries beyond it (see listLinks)
  RunResults results;
};

// "Results: " followed by the file name of `dataFile` (without its folders).
std::string resultsWindowTitle(std::string_view dataFile);

// A duration as "under 0.1 s" below a tenth, "0.4 s" below a minute, "m:ss" below an hour and "h:mm:ss" beyond; tenths and
// whole seconds are truncated.
std::string durationText(double seconds);

// "Programmes re-solved: R (rows kept for want of a feasible point: K)" for a finished run.
std::string resolvedProgrammesText(const RunOutcome& outcome);

// The summary of a finished run, one row per figure: the data file, the three parameters (in
// shortNumberText's form), the counts of the run, the final objective (figureText), its run time
// and the output folder (the paths absolute); then the main lines of the run record in the output
// folder when there is one (runRecordRows).
std::vector<SummaryRow> summaryRows(std::string_view absoluteDataFile,
                                    const InferenceParameters& parameters,
                                    const RunOutcome& outcome, double seconds,
                                    std::string_view absoluteOutputFolder);

}  // namespace kintrace
