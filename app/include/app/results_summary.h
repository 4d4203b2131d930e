#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/link_list.h"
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

// "Programmes re-solved: R (rows kept for want of a feasible point: K)" for a finished run.
std::string resolvedProgrammesText(const RunSummary& summary);

// What the summary says about one run, gathered either from the run this window has just made or
// from the run record an earlier run left in its folder; a figure that is not known is left out.
struct RunSummaryFigures {
  std::string dataFile;  // absolute; empty when not recorded
  std::optional<double> lambda;
  std::optional<double> linkThreshold;
  std::optional<double> coexpressionThreshold;
  std::optional<int> timeCourses;
  std::optional<int> genes;
  std::optional<int> inputs;
  // The input rows by the names every table output gives them (the names table's: a column's
  // name, "constant" for the row the import adds; Input1, ... without a table); empty when the
  // inputs are not known.
  std::vector<std::string> inputNames;
  std::optional<int> variables;  // shown only when the genes are not known
  std::optional<int> iterations;
  std::optional<double> finalObjective;
  std::optional<int> resolvedProgrammes;
  std::optional<int> keptRows;
  std::optional<double> seconds;  // the run's time
  std::optional<std::string> solver;
  std::optional<int> threads;
  std::string outputFolder;  // absolute
};

// The figures of a run that has just finished with `summary`. Its time is the sum of its stages,
// as its record gives it, so that the summary reads the same when the folder is opened later.
RunSummaryFigures figuresOfRun(std::string_view absoluteDataFile,
                               const InferenceParameters& parameters, const RunSummary& summary,
                               std::string_view absoluteOutputFolder);

// The names of the input rows of `results` (variables G + 1..N).
std::vector<std::string> inputNamesOf(const RunResults& results);

// The summary, one row per figure: the data file, the three parameters (in shortNumberText's
// form; a link threshold that is not recorded is the default, said so), a "Warning" row for each
// parameter outside its meaningful range, the counts of the run with the input rows' names
// ("Input names": at most kListedInputNames of them, then how many more), the final objective
// (figureText), the links kept (`links`: those the Links tab lists, with how many come from input
// rows when any do), the run time (durationText), solver, threads and output folder; then the
// main lines of the run record in the output folder when there is one (runRecordRows).
inline constexpr std::size_t kListedInputNames = 5;
std::vector<SummaryRow> summaryRows(const RunSummaryFigures& figures, const LinkTally& links);

}  // namespace kintrace
