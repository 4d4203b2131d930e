/*
 * Turns the figures of a run into the labelled rows of its summary. The figures come either from a
 * run just done or from a loaded folder, and both go through the same row builder, so they read
 * alike. Figures without a value mostly give no row; the data file and the link threshold get one
 * in either case. The builder also reads the run record in the output folder and puts that
 * record's rows last, so that file has to be in place before the call for its rows to reflect it.
 */
#include "app/results_summary.h"

#include <algorithm>
#include <filesystem>

#include "app/run_record_reader.h"
#include "app/short_number_text.h"
#include "engine/parameter_ranges.h"
#include "engine/progress_text.h"
#include "engine/solver_choice.h"

namespace kintrace {

std::string resultsWindowTitle(std::string_view dataFile) {
  return "Results: " + std::filesystem::path(dataFile).filename().string();
}

std::string resolvedProgrammesText(const RunSummary& summary) {
  return "Programmes re-solved: " + std::to_string(summary.resolvedProgrammes) +
         " (rows kept for want of a feasible point: " + std::to_string(summary.keptRows) + ")";
}

// Input names are left empty here; inputNamesOf can supply them from the results. A thread count
// of 0 or less becomes an empty value, so the summary has no Threads row.
RunSummaryFigures figuresOfRun(std::string_view absoluteDataFile,
                               const InferenceParameters& parameters, const RunSummary& summary,
                               std::string_view absoluteOutputFolder) {
  return RunSummaryFigures{.dataFile = std::string(absoluteDataFile),
                           .lambda = parameters.lambda,
                           .linkThreshold = parameters.linkStrengthThreshold,
                           .coexpressionThreshold = parameters.coexpressionThreshold,
                           .timeCourses = summary.datasetCount,
                           .genes = summary.geneCount,
                           .inputs = summary.inputCount,
                           .inputNames = {},
                           .variables = summary.variableCount(),
                           .iterations = summary.iterations,
                           .finalObjective = summary.finalObjective,
                           .resolvedProgrammes = summary.resolvedProgrammes,
                           .keptRows = summary.keptRows,
                           .seconds = summary.stageSeconds(),
                           .solver = std::string(programmeFormName(summary.solver)),
                           .threads = summary.threads > 0 ? std::optional<int>(summary.threads)
                                                          : std::nullopt,
                           .outputFolder = std::string(absoluteOutputFolder)};
}

// The inputs are the last rows, so their names start at the gene count: with 10 genes among 12
// variables, names 10 and 11 counted from 0 are returned. The clamp keeps a negative or too large
// gene count within the range, and a list of names that ends before that point gives an empty
// result.
std::vector<std::string> inputNamesOf(const RunResults& results) {
  const auto first = static_cast<std::size_t>(std::clamp(results.geneCount, 0, results.variableCount));
  if (first >= results.names.size()) return {};
  return {results.names.begin() + static_cast<std::ptrdiff_t>(first), results.names.end()};
}

std::vector<SummaryRow> summaryRows(const RunSummaryFigures& figures, const LinkTally& links) {
  std::vector<SummaryRow> rows;
  const auto add = [&rows](const char* label, const auto& value, auto text) {
    // The test is for a recorded value, not for its size, so a figure of 0 still gets its row.
    if (value) rows.push_back({label, text(*value)});
  };
  const auto integer = [](int value) { return std::to_string(value); };
  rows.push_back({"Data file", figures.dataFile.empty() ? "not recorded" : figures.dataFile});
  add("Lambda", figures.lambda, shortNumberText);
  const InferenceParameters defaults;
  rows.push_back({"Link Strength Threshold",
                  figures.linkThreshold
                      ? shortNumberText(*figures.linkThreshold)
                      : shortNumberText(defaults.linkStrengthThreshold) +
                            " (not recorded; the default)"});
  add("Co-expression Threshold", figures.coexpressionThreshold, shortNumberText);
  // A parameter outside its meaningful range ran as typed; its warning stays with the results.
  InferenceParameters used = defaults;
  // Values the record lacks are filled with defaults, so the range check has a complete set to
  // work on.
  used.lambda = figures.lambda.value_or(defaults.lambda);
  used.linkStrengthThreshold = figures.linkThreshold.value_or(defaults.linkStrengthThreshold);
  used.coexpressionThreshold = figures.coexpressionThreshold.value_or(defaults.coexpressionThreshold);
  for (const std::string& warning : parameterRangeWarnings(used)) rows.push_back({"Warning", warning});
  add("Time courses", figures.timeCourses, integer);
  add("Genes", figures.genes, integer);
  add("Inputs", figures.inputs, integer);
  if (!figures.inputNames.empty()) {
    std::string listed;
    const std::size_t count = figures.inputNames.size();
    for (std::size_t k = 0; k < std::min(count, kListedInputNames); ++k) {
      listed += (k > 0 ? ", " : "") + figures.inputNames[k];
    }
    // With three names more than the limit, the list ends in "and 3 more".
    if (count > kListedInputNames) {
      listed += " and " + std::to_string(count - kListedInputNames) + " more";
    }
    rows.push_back({"Input names", listed});
  }
  // The total stands in where the split into genes and inputs is unknown.
  if (!figures.genes) add("Variables", figures.variables, integer);
  add("Iterations", figures.iterations, integer);
  add("Final objective", figures.finalObjective, figureText);
  rows.push_back({"Links kept", std::to_string(links.links)});
  if (links.fromInputs > 0) rows.push_back({"Links from inputs", std::to_string(links.fromInputs)});
  add("Programmes re-solved", figures.resolvedProgrammes, integer);
  add("Infeasible rows kept", figures.keptRows, integer);
  add("Run time", figures.seconds, durationText);
  add("Solver", figures.solver, [](const std::string& text) { return text; });
  add("Threads", figures.threads, integer);
  rows.push_back({"Output folder", figures.outputFolder});
  for (SummaryRow& row : runRecordRows(readRunRecord(std::filesystem::path(figures.outputFolder)))) {
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace kintrace
