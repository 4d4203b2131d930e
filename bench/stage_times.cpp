// Wall time of each stage of one run: the datasets read and decomposed, the co-expression scores,
// each joint pass (its programmes and the consensus update) and the results, for one solver
// choice and thread count; optionally stopped after a number of passes (-1: before the first).
// Prints one line per stage and, for a run to the end, the solver that ran. The result files go
// to a folder of its own, removed at the end.
//
//   kintrace_stage_times DATAFILE auto|tableau|row-space THREADS [PASSES]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/run_inference.h"

namespace {

using Clock = std::chrono::steady_clock;

class StageClock final : public kintrace::RunObserver {
 public:
  explicit StageClock(int passes) : passes_(passes) {}
  void onProgress(const kintrace::RunProgress& progress) override {
    using Stage = kintrace::RunProgress::Stage;
    const double now = std::chrono::duration<double>(Clock::now() - start_).count();
    switch (progress.stage) {
      case Stage::DatasetDecomposed:
        if (progress.dataset == progress.datasetCount) print("datasets", now);
        break;
      case Stage::CoexpressionDone:
        print("coexpression", now);
        if (passes_ < 0) stop_ = true;
        break;
      case Stage::IterationDone:
        print("pass " + std::to_string(progress.iteration), now);
        if (passes_ > 0 && progress.iteration >= passes_) stop_ = true;
        break;
      case Stage::ResultsWritten:
        print("results", now);
        break;
    }
  }
  bool cancelRequested() const override { return stop_; }

 private:
  void print(const std::string& stage, double now) {
    std::printf("%-14s %9.3f s  (at %.3f s)\n", stage.c_str(), now - last_, now);
    std::fflush(stdout);
    last_ = now;
  }
  Clock::time_point start_ = Clock::now();
  double last_ = 0.0;
  int passes_;
  bool stop_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s DATAFILE auto|tableau|row-space THREADS [PASSES]\n", argv[0]);
    return 2;
  }
  const auto solver = kintrace::parseSolverChoice(argv[2]);
  if (!solver) {
    std::fprintf(stderr, "solver: expected auto, tableau or row-space\n");
    return 2;
  }
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kintrace-stages-" + std::to_string(::getpid()));
  std::filesystem::create_directory(folder);
  StageClock clock(argc == 5 ? std::atoi(argv[4]) : 0);
  kintrace::RunSettings settings;
  settings.outputDirectory = folder;
  settings.threadCount = std::atoi(argv[3]);
  settings.observer = &clock;
  settings.solver = *solver;
  const kintrace::RunOutcome outcome =
      kintrace::runInference(argv[1], kintrace::InferenceParameters{}, settings);
  std::filesystem::remove_all(folder);
  if (!outcome.ok() && outcome.status.kind() != kintrace::StatusKind::Cancelled) {
    std::fprintf(stderr, "%s\n", outcome.status.message().c_str());
    return 1;
  }
  if (!outcome.ok()) {
    std::printf("stopped after the passes asked for\n");
  } else {
    std::printf("solver %s, %d iterations, final objective %.9g\n",
                std::string(kintrace::programmeFormName(outcome.summary.solver)).c_str(),
                outcome.summary.iterations, outcome.summary.finalObjective);
  }
  return 0;
}
