// The cost of one joint pass, from a handful of its programmes timed before any result is made.
#include "engine/pass_estimate.h"

#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/joint_programme.h"
#include "engine/parallel_for.h"
#include "engine/pass_solver.h"
#include "engine/run_inference.h"
#include "engine/run_observer.h"
#include "engine/stale_temporary_folders.h"
#include "engine/temporary_folder.h"

namespace kintrace {
namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t peakResidentBytes() {
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;  // kilobytes on Linux
}

// The bytes of the tableau of `programme`: in the tableau form (N + 2) rows of n + 1 doubles, in
// the row-space form r_k + 2 rows of 2 F + 1.
std::uint64_t tableauBytes(const JointState& state, const PassProgramme& programme) {
  if (state.form == ProgrammeForm::rowSpace) {
    const auto freeLinks = static_cast<std::uint64_t>(freeLinkCount(state, programme.i));
    const auto rows = static_cast<std::uint64_t>(
                          state.rightSingularVectors[static_cast<std::size_t>(programme.k - 1)]
                              .columns()) +
                      2;
    return rows * (2 * freeLinks + 1) * sizeof(double);
  }
  const auto columns =
      static_cast<std::uint64_t>(rowProgrammeVariableCount(state, programme.k, programme.i)) + 1;
  const auto rows = static_cast<std::uint64_t>(state.variableCount) + 2;
  return rows * columns * sizeof(double);
}

// Times a sample of the first pass's programmes and then asks the run to stop.
class SamplingPassSolver : public PassSolver, public RunObserver {
 public:
  SamplingPassSolver(PassEstimate& estimate, int sampleSize, Clock::time_point start)
      : estimate_(estimate), sampleSize_(sampleSize), start_(start) {}

  void solvePass(JointState& state, std::span<PassProgramme> programmes,
                 const PassContext& /*context*/) override {
    if (done_) return;
    estimate_.secondsBeforeJoint = std::chrono::duration<double>(Clock::now() - start_).count();
    estimate_.programmes = static_cast<int>(programmes.size());
    estimate_.solver = state.form;
    double totalCost = 0.0;
    std::uint64_t largestTableau = 0;
    for (const PassProgramme& programme : programmes) {
      totalCost += rowProgrammeCostEstimate(state, programme.k, programme.i);
      largestTableau = std::max(largestTableau, tableauBytes(state, programme));
    }
    const std::uint64_t peakBeforeSample = peakResidentBytes();
    const std::size_t count = programmes.size();
    const std::size_t sample = std::min(count, static_cast<std::size_t>(std::max(1, sampleSize_)));
    RowProgrammeSolver solver;
    double sampleCost = 0.0;
    double sampleSeconds = 0.0;
    for (std::size_t q = 0; q < sample; ++q) {
      // Evenly spread: the middle of each of `sample` equal stretches of the pass.
      const PassProgramme& programme = programmes[(2 * q + 1) * count / (2 * sample)];
      const Clock::time_point before = Clock::now();
      (void)solver.solve(state, programme.k, programme.i, nullptr);
      sampleSeconds += std::chrono::duration<double>(Clock::now() - before).count();
      sampleCost += rowProgrammeCostEstimate(state, programme.k, programme.i);
    }
    estimate_.timedProgrammes = static_cast<int>(sample);
    if (sampleCost > 0.0) {
      estimate_.secondsPerPass = sampleSeconds * (totalCost / sampleCost) / estimate_.threads;
    }
    estimate_.measuredBytes = peakResidentBytes();
    // What the one worker's storage added to the peak, scaled from the largest programme timed to
    // the largest of the pass: each further worker thread keeps storage of that size.
    std::uint64_t largestTimed = 0;
    for (std::size_t q = 0; q < sample; ++q) {
      const PassProgramme& programme = programmes[(2 * q + 1) * count / (2 * sample)];
      largestTimed = std::max(largestTimed, tableauBytes(state, programme));
    }
    const double grown = static_cast<double>(estimate_.measuredBytes - peakBeforeSample);
    const double scale =
        largestTimed > 0 ? static_cast<double>(largestTableau) / static_cast<double>(largestTimed)
                         : 1.0;
    estimate_.bytesPerThread =
        std::max(largestTableau, static_cast<std::uint64_t>(grown * scale));
    done_ = true;
  }

  void onProgress(const RunProgress& /*progress*/) override {}
  bool cancelRequested() const override { return done_; }
  bool done() const { return done_; }

 private:
  PassEstimate& estimate_;
  int sampleSize_;
  Clock::time_point start_;
  std::atomic<bool> done_{false};
};

}  // namespace

Status estimateJointPass(const RunRequest& request, PassEstimate& estimate, int sampleSize) {
  estimate = PassEstimate{};
  estimate.threads = resolvedThreadCount(request.settings.threadCount);
  // An estimate killed before it ended left its folder; those nothing has touched for a day go.
  std::error_code error;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  if (!error) {
    (void)removeStaleTemporaryFolders(temporary, "kintrace-estimate", std::chrono::hours(24));
  }
  TemporaryFolder folder;
  if (Status status = folder.create("kintrace-estimate"); !status.ok()) return status;
  SamplingPassSolver sampler(estimate, sampleSize, Clock::now());
  // The request as it stands, with its wait and limits checked, but run into the folder of the
  // estimate, with the sampler taking the pass, and nothing beyond the run's own files.
  RunRequest sample = request;
  RunSettings& settings = sample.settings;
  settings.outputDirectory = folder.path();
  settings.threadCount = estimate.threads;
  settings.observer = &sampler;
  settings.passSolver = &sampler;
  settings.beforeWaiting = {};
  settings.stability = false;
  settings.allLinks = false;
  const RunOutcome outcome = runInference(sample);
  if (sampler.done() && outcome.status.kind() == StatusKind::Cancelled) return Status::success();
  if (!outcome.ok()) return outcome.status;
  // A run that ended before any pass (no time course with a null space): nothing to solve.
  estimate.measuredBytes = peakResidentBytes();
  estimate.solver = outcome.summary.solver;
  return Status::success();
}

}  // namespace kintrace
