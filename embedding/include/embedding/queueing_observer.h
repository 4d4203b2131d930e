#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/progress_text.h"
#include "engine/run_observer.h"
#include "numeric/numerical_warnings.h"

namespace kintrace::embedding {

// One report of a run, queued until the caller's thread hands it to the host language.
struct QueuedReport {
  // "dataset", "coexpression", "iteration", "programmes", "stage", "results", "leave_one_out" or
  // "warning".
  std::string kind;
  // "iteration": `done` iterations of the `total` the run now expects (those done and those it
  // still expects), so that a finished run ends at 100 % however early its objective settled.
  int done = 0;
  int total = 0;
  double objective = 0.0;  // "iteration"; for "stage" the stage's seconds left (negative: unknown)
  // "warning": the numerical warning's message; every other kind: the engine's sentence of the
  // report (engine/progress_text.h), as the command line shows it.
  std::string text;
};

// A run's copies of its final results (the views of onResults are valid only during the call).
struct CopiedResults {
  bool present = false;
  int geneCount = 0;
  int variableCount = 0;
  std::vector<std::string> names;      // blank-padded as the run keeps them
  std::vector<std::string> fullNames;  // the names table's full names, or the names above
  std::vector<double> network, deviation, coexpression;  // N x N, column-major
  std::vector<std::vector<double>> datasetNetworks;
};

// Collects what a run reports, from the run's threads, for the caller's thread to take; and asks
// the run to stop once cancel() has been called. Thread-safe throughout.
class QueueingObserver : public RunObserver, public NumericalWarningSink {
 public:
  void onProgress(const RunProgress& progress) override;
  void onProgrammeSolved(int solved, int count) override;
  void onStage(const StageProgress& progress) override;
  void onLeaveOneOutProgress(int done, int count, double secondsLeft) override;
  void onResults(const RunResultsView& view) override;
  bool cancelRequested() const override { return cancel_.load(); }
  void warn(std::string_view message) override;

  void cancel() { cancel_.store(true); }

  // The reports queued since the last call, oldest first; of the stage steps and the programme
  // counts only the latest.
  std::vector<QueuedReport> takeReports();

  // Only after the run has ended.
  const CopiedResults& results() const { return results_; }
  // The joint objective after each iteration.
  const std::vector<double>& objective() const { return objective_; }

 private:
  std::atomic<bool> cancel_{false};
  std::mutex mutex_;
  std::vector<QueuedReport> reports_;
  std::optional<QueuedReport> programmes_;
  std::optional<QueuedReport> stage_;
  ProgrammePassClock pass_;  // times the pass of programmes under way
  double programmesSecondsLeft_ = -1.0;  // the queued programme count's time left in its pass
  std::vector<double> objective_;
  CopiedResults results_;
};

}  // namespace kintrace::embedding
