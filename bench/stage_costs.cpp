// Every stage of a run except the row programmes, on one data file: a whole runInference whose
// joint passes are handed to a solver that leaves every programme's coefficient row at zero (the
// dataset networks stay the particular networks), so that reading, decomposition, co-expression,
// the pass update, consensus, objective, final figures and the writing of every result file run as
// in a real run, at sizes where the programmes themselves would take hours. run.json records each
// stage's wall time; this driver adds the time of each progress step as it is reported.
//
// Usage: kintrace_bench_stages DATA_FILE OUTPUT_DIR THREADS [tableau|row-space]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string_view>

#include "engine/pass_solver.h"
#include "engine/run_inference.h"

namespace {

// Leaves every programme's row where it is and reports it as solved: in the tableau form a zero
// row of coefficients (passRows starts at zero), in the row-space form the row itself.
class NoMoveSolver final : public kintrace::PassSolver {
 public:
  void solvePass(kintrace::JointState& state, std::span<kintrace::PassProgramme> programmes,
                 const kintrace::PassContext& /*context*/) override {
    for (kintrace::PassProgramme& programme : programmes) {
      programme.result = {};
      if (state.form != kintrace::ProgrammeForm::rowSpace) continue;
      const auto k = static_cast<std::size_t>(programme.k - 1);
      for (int j = 1; j <= state.variableCount; ++j) {
        state.passRows[k](programme.i, j) = state.datasetNetworks[k](programme.i, j);
      }
    }
  }
};

// Prints each progress step with the seconds since the previous one.
class StageClock final : public kintrace::RunObserver {
 public:
  void onProgress(const kintrace::RunProgress& progress) override {
    const auto now = std::chrono::steady_clock::now();
    const std::chrono::duration<double> seconds = now - last_;
    last_ = now;
    std::fprintf(stderr, "%-28s %9.3f s\n", name(progress).c_str(), seconds.count());
  }

 private:
  static std::string name(const kintrace::RunProgress& progress) {
    using Stage = kintrace::RunProgress::Stage;
    switch (progress.stage) {
      case Stage::DatasetDecomposed:
        return "dataset " + std::to_string(progress.dataset) + " decomposed";
      case Stage::CoexpressionDone:
        return "co-expression";
      case Stage::IterationDone:
        return "iteration " + std::to_string(progress.iteration);
      case Stage::ResultsWritten:
        return "results written";
      default:
        return "other step";
    }
  }
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s DATA_FILE OUTPUT_DIR THREADS [tableau|row-space]\n", argv[0]);
    return 2;
  }
  std::filesystem::create_directories(argv[2]);
  NoMoveSolver solver;
  StageClock clock;
  kintrace::RunSettings settings;
  settings.outputDirectory = argv[2];
  settings.threadCount = std::atoi(argv[3]);
  settings.passSolver = &solver;
  settings.observer = &clock;
  settings.program = "kintrace_bench_stages";
  if (argc == 5) {
    settings.solver = std::string_view(argv[4]) == "row-space" ? kintrace::SolverChoice::rowSpace
                                                               : kintrace::SolverChoice::tableau;
  }
  const auto start = std::chrono::steady_clock::now();
  const kintrace::RunOutcome outcome = kintrace::runInference(argv[1], {}, settings);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  if (!outcome.ok()) {
    std::fprintf(stderr, "run failed: %s\n", outcome.status.message().c_str());
    return 1;
  }
  std::fprintf(stderr, "%-28s %9.3f s (%d iterations)\n", "whole run", seconds.count(),
               outcome.summary.iterations);
  return 0;
}
