#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/inference_parameters.h"
#include "engine/run_request.h"
#include "engine/solver_choice.h"

namespace kintrace {
class PairScorer;
class PassSolver;
}

namespace kintrace::cli {

// The command line of an inference: the data file and the options of `infer`.
struct InferOptions {
  std::string dataFile;
  InferenceParameters parameters;
  std::string outputDirectory;
  bool outputDirectoryGiven = false;  // --output-dir was on the command line (even if empty)
  int threads = 0;  // 0: one per processor the process may run on
  std::string maxMemory;  // --max-memory as given (empty: none)
  bool quiet = false;
  bool noWait = false;  // another run writing into the output folder: fail instead of waiting
  double waitSeconds = 600;  // ... or wait this long for it, then fail
  bool allLinks = false;   // GRN.timecourses.tsv lists every link
  bool stability = false;  // leave-one-out runs and GRN.stability.tsv
  bool estimate = false;   // print the estimated cost of one joint pass instead of running
  std::string solver = "auto";  // --solver: a word of parseSolverChoice
  SolverChoice solverChoice() const {
    return parseSolverChoice(solver).value_or(SolverChoice::automatic);
  }
};

// Adds DATAFILE and the options of infer to `command`, bound to `options`, which must outlive
// the parsing.
void addInferOptions(CLI::App& command, InferOptions& options);

// What differs between the programs that run an inference from the command line: the name that
// starts their messages, who solves the programmes of a joint pass and who scores the
// co-expression pairs (null: threads of this process).
struct InferFrontEnd {
  std::string_view programName = "kintrace-cli";
  PassSolver* passSolver = nullptr;
  PairScorer* pairScorer = nullptr;
  // The command line after the program name and the MPI ranks of the job, for run.json.
  std::vector<std::string> arguments;
  int mpiRanks = 1;
};

// The run `options` ask for on behalf of `frontEnd`, without the sinks the front end shows its
// progress and warnings through: the request runInfer validates and runs, and the one the MPI
// ranks compare. A wait that is no number of seconds from 0 to longestOutputFolderWaitSeconds
// becomes a negative one, which validate refuses.
RunRequest inferRequest(const InferOptions& options, const InferFrontEnd& frontEnd = {});

// Runs one inference as `options` say, shows progress and warnings on stderr and a summary on
// stdout, and returns the exit status (commands.h).
int runInfer(const InferOptions& options, const InferFrontEnd& frontEnd = {});

}  // namespace kintrace::cli
