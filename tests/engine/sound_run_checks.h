#pragma once
// Checks that a finished run's results can be trusted, whatever its size: the joint objective
// never rises once every programme starts from a feasible point, no programme is reported
// unbounded, no record or file holds a value that could not be printed, and the full-precision
// network file holds every value of GRN.dat.

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/run_observer.h"
#include "test_support/scratch_folder.h"

namespace kintrace::testing {

inline std::vector<std::string> fileLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(readWholeFile(path));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Collects the joint objective after each iteration, in full precision; asks the run to stop once
// `stopAfter` iterations are done (0: never).
class ObjectiveRecorder final : public RunObserver {
 public:
  void onProgress(const RunProgress& progress) override {
    if (progress.stage == RunProgress::Stage::IterationDone) {
      objectives.push_back(progress.objective);
      if (stopAfter > 0 && objectives.size() >= stopAfter) stopRequested = true;
    }
  }
  bool cancelRequested() const override { return stopRequested.load(); }

  std::vector<double> objectives;
  std::size_t stopAfter = 0;
  std::atomic<bool> stopRequested{false};
};

// The solver records of a run log: none with code 1 (unbounded: impossible, every residual costs
// 1), none holding asterisks (an optimum too large to print is a wrong optimum), no asterisks
// outside the separator lines.
inline void expectSoundSolverRecords(const std::filesystem::path& log) {
  const std::string separator = " " + std::string(35, '*');  // a free-form text record
  for (const std::string& line : fileLines(log)) {
    if (line.rfind("Return values of the LP solver", 0) == 0) {
      const std::string code = line.substr(31, 4);
      EXPECT_TRUE(code == "   0" || code == "  -1") << line;
    }
    if (line != separator) {
      EXPECT_EQ(line.find('*'), std::string::npos) << line;
    }
  }
}

// From the second iteration on every programme starts from a feasible point (its current row)
// and the consensus update minimises the objective exactly, so the objective cannot rise beyond
// rounding (relative 1e-9).
inline void expectObjectiveNeverRises(const std::vector<double>& objectives) {
  for (std::size_t i = 1; i < objectives.size(); ++i) {
    EXPECT_LE(objectives[i], objectives[i - 1] * (1.0 + 1e-9))
        << "the objective rose from iteration " << i << " to " << i + 1;
  }
}

// The run log holds no solver record with code 1 (unbounded: impossible, every residual costs 1)
// and no asterisks outside its separator lines; CC.dat holds none; GRN.tsv has n x n finite
// values, and GRN.dat's fields hold asterisks exactly where GRN.tsv's value needs more than the
// field's 10 columns (magnitude 1000 or more, or -100 or less with its sign).
inline void expectSoundResultFiles(const std::filesystem::path& folder, int n) {
  expectSoundSolverRecords(folder / "Kentrace.log");
  EXPECT_EQ(readWholeFile(folder / "CC.dat").find('*'), std::string::npos);

  const std::vector<std::string> table = fileLines(folder / "GRN.tsv");
  const std::vector<std::string> matrix = fileLines(folder / "GRN.dat");
  ASSERT_EQ(static_cast<int>(table.size()), n + 1);
  ASSERT_EQ(static_cast<int>(matrix.size()), n);
  for (int i = 1; i <= n; ++i) {
    std::istringstream cells(table[static_cast<std::size_t>(i)]);
    std::string cell;
    std::getline(cells, cell, '\t');  // the row's name
    for (int j = 1; j <= n; ++j) {
      ASSERT_TRUE(std::getline(cells, cell, '\t')) << "GRN.tsv row " << i << " is short";
      const double value = std::strtod(cell.c_str(), nullptr);
      EXPECT_TRUE(std::isfinite(value)) << cell;
      const std::string field = matrix[static_cast<std::size_t>(i - 1)].substr(
          static_cast<std::size_t>(10 * (j - 1)), 10);
      const bool fits = value > -99.9999995 && value < 999.9999995;
      EXPECT_EQ(field.find('*') == std::string::npos, fits) << field << " for " << cell;
      if (fits) {
        EXPECT_NEAR(std::strtod(field.c_str(), nullptr), value, 5.0000001e-7) << field;
      }
    }
  }
}

}  // namespace kintrace::testing
