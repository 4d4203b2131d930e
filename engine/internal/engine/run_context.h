#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "engine/solver_choice.h"
#include "numeric/numerical_warnings.h"
#include "output/run_log.h"

namespace kintrace {

class PairScorer;
class PassSolver;
class ProgrammeWorkspaces;
class RunObserver;

// What the stages of one run share besides the tables they are handed: the open run log, the
// folder the result files are written into (the run's staging folder: its files are put in place
// together when the run succeeds), how many threads they may use, and the caller's warning sink
// and progress observer (either may be null), who solves the programmes of a joint pass and who
// scores the co-expression pairs (null: threads of this process), and the workers' storage that those threads keep from one pass to the
// next (null: each pass has its own).
struct RunContext {
  RunLog& log;
  std::filesystem::path outputDirectory;
  std::filesystem::path dataFile = {};  // as the caller named it, for messages
  int threadCount = 1;
  NumericalWarningSink* warnings = nullptr;
  RunObserver* observer = nullptr;
  PassSolver* passSolver = nullptr;
  PairScorer* pairScorer = nullptr;  // scores the mutual information's pairs (null: threads)
  ProgrammeWorkspaces* programmeWorkspaces = nullptr;
  // The column heading of each time course in GRN.timecourses.tsv (one per block read; empty
  // headings are made from the position), and whether that file lists every link.
  std::span<const std::string> courseHeadings = {};
  bool allLinks = false;
  double maxMemoryBytes = 0.0;  // the user's limit on the run's memory (0: none), RunSettings
  // The N names the table outputs (GRN.tsv, GRN.deviation.tsv, GRN.timecourses.tsv) carry: those
  // of the data file's names table. Empty: the names GRN.dot shows, without their padding.
  std::span<const std::string> fullNames = {};
  SolverChoice solver = SolverChoice::automatic;  // RunSettings::solver
};

}  // namespace kintrace
