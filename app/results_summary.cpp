#include "app/results_summary.h"

#include <cstdio>
#include <filesystem>

#include "app/run_record_reader.h"
#include "app/short_number_text.h"

namespace kintrace {

std::string resultsWindowTitle(std::string_view dataFile) {
  return "Results: " + std::filesystem::path(dataFile).filename().string();
}

std::string resolvedProgrammesText(const RunOutcome& outcome) {
  return "Programmes re-solved: " + std::to_string(outcome.resolvedProgrammes) +
         " (rows kept for want of a feasible point: " + std::to_string(outcome.keptRows) + ")";
}

std::string durationText(double seconds) {
  char text[32];
  // Tenths are truncated as whole seconds are, so that 59.96 s reads 59.9 s, not 60.0 s.
  const long tenths = static_cast<long>(seconds * 10.0);
  if (tenths < 1) return "under 0.1 s";
  if (tenths < 600) {
    std::snprintf(text, sizeof text, "%ld.%ld s", tenths / 10, tenths % 10);
    return text;
  }
  const long whole = static_cast<long>(seconds);
  if (whole < 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, (whole / 60) % 60,
                  whole % 60);
  }
  return text;
}

std::vector<SummaryRow> summaryRows(std::string_view absoluteDataFile,
                                    const InferenceParameters& parameters,
                                    const RunOutcome& outcome, double seconds,
                                    std::string_view absoluteOutputFolder) {
  std::vector<SummaryRow> rows = {
      {"Data file", std::string(absoluteDataFile)},
      {"Lambda", shortNumberText(parameters.lambda)},
      {"Link Strength Threshold", shortNumberText(parameters.linkStrengthThreshold)},
      {"Co-expression Threshold", shortNumberText(parameters.coexpressionThreshold)},
      {"Time courses", std::to_string(outcome.datasetCount)},
      {"Genes", std::to_string(outcome.geneCount)},
      {"Inputs", std::to_string(outcome.inputCount)},
      {"Iterations", std::to_string(outcome.iterations)},
      {"Final objective", figureText(outcome.finalObjective)},
      {"Links kept", std::to_string(outcome.linkCount)},
  };
  rows.push_back({"Programmes re-solved", std::to_string(outcome.resolvedProgrammes)});
  rows.push_back({"Rows kept (no feasible point)", std::to_string(outcome.keptRows)});
  rows.push_back({"Run time", durationText(seconds)});
  rows.push_back({"Output folder", std::string(absoluteOutputFolder)});
  for (SummaryRow& row : runRecordRows(readRunRecord(std::filesystem::path(absoluteOutputFolder)))) {
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace kintrace
