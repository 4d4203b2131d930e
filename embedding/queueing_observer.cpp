/*
 * Turns the callbacks of a run into reports that another thread collects with takeReports. Events
 * that must not be lost are appended to a queue, while stage steps and programme counts each
 * overwrite a single slot, so frequent calls do not make the queue grow. One mutex guards the
 * queue, both slots, the pass clock and the writes to the objective and the results.
 */
#include "embedding/queueing_observer.h"

#include <algorithm>
#include <climits>

#include "engine/progress_text.h"

namespace kintrace::embedding {

void QueueingObserver::onProgress(const RunProgress& progress) {
  QueuedReport report;
  switch (progress.stage) {
    case RunProgress::Stage::DatasetDecomposed:
      report = {"dataset", progress.dataset, progress.datasetCount, 0.0, progressText(progress)};
      break;
    case RunProgress::Stage::CoexpressionDone:
      report = {"coexpression", 1, 1, 0.0, progressText(progress)};
      break;
    case RunProgress::Stage::IterationDone:
      // The total is the iterations done plus those left: iteration 12 with 30 left reads 12 of
      // 42, and with none left 12 of 12.
      report = {"iteration", progress.iteration, progress.iteration + progress.iterationsLeft,
                progress.objective, progressText(progress)};
      break;
    case RunProgress::Stage::ResultsWritten:
      report = {"results", 1, 1, 0.0, progressText(progress)};
      break;
  }
  // The report and its sentence are built before the lock is taken, so a thread in takeReports
  // waits just for the short updates below.
  std::lock_guard lock(mutex_);
  if (progress.stage == RunProgress::Stage::IterationDone) {
    objective_.push_back(progress.objective);
  }
  // Programme counts of the finished iteration are stale now.
  programmes_.reset();
  reports_.push_back(std::move(report));
}

void QueueingObserver::onProgrammeSolved(int solved, int count) {
  std::lock_guard lock(mutex_);
  // Only the latest count matters to a progress display; the queue keeps one, and its sentence is
  // made when it is taken.
  programmes_ = QueuedReport{"programmes", solved, count, 0.0, {}};
  // The estimate is taken as the count arrives, because takeReports may turn it into a sentence
  // some time later.
  programmesSecondsLeft_ = pass_.secondsLeft(solved, count);
}

void QueueingObserver::onStage(const StageProgress& progress) {
  std::lock_guard lock(mutex_);
  // Starting the clock here gives the programme counts that follow their iteration number and the
  // basis of their time left.
  if (progress.stage == StageProgress::Stage::Programmes) pass_.start(progress.iteration);
  // As for the programmes, only the latest step matters to a display.
  stage_ = QueuedReport{"stage", static_cast<int>(std::min<long long>(progress.done, INT_MAX)),
                        static_cast<int>(std::min<long long>(progress.total, INT_MAX)),
                        progress.secondsLeft, stageProgressText(progress)};
}

void QueueingObserver::onLeaveOneOutProgress(int done, int count, double secondsLeft) {
  std::lock_guard lock(mutex_);
  reports_.push_back(
      {"leave_one_out", done, count, 0.0, leaveOneOutText(done, count, secondsLeft)});
}

void QueueingObserver::onResults(const RunResultsView& view) {
  // The copies are made without the lock, since the N x N matrices can be large; the lock then
  // covers a single move.
  CopiedResults copied;
  copied.present = true;
  copied.geneCount = view.geneCount;
  copied.variableCount = view.variableCount;
  copied.names.assign(view.names.begin(), view.names.end());
  copied.fullNames.assign(view.fullNames.begin(), view.fullNames.end());
  copied.network.assign(view.finalNetwork.begin(), view.finalNetwork.end());
  copied.deviation.assign(view.linkDeviation.begin(), view.linkDeviation.end());
  copied.coexpression.assign(view.coexpression.begin(), view.coexpression.end());
  for (const auto& network : view.datasetNetworks) {
    copied.datasetNetworks.emplace_back(network.begin(), network.end());
  }
  std::lock_guard lock(mutex_);
  results_ = std::move(copied);
}

void QueueingObserver::warn(std::string_view message) {
  std::lock_guard lock(mutex_);
  reports_.push_back({"warning", 0, 0, 0.0, std::string(message)});
}

// The two slots come after the queue whatever their age: two warnings, a stage step and a
// programme count give four reports in that order.
std::vector<QueuedReport> QueueingObserver::takeReports() {
  std::lock_guard lock(mutex_);
  std::vector<QueuedReport> taken;
  // Swapping with an empty vector empties the queue, so a report is handed out once.
  taken.swap(reports_);
  if (stage_) taken.push_back(*stage_);
  if (programmes_) {
    programmes_->text = programmeSolvedText(pass_.iteration(), programmes_->done,
                                            programmes_->total, programmesSecondsLeft_);
    taken.push_back(*programmes_);
  }
  programmes_.reset();
  stage_.reset();
  return taken;
}

}  // namespace kintrace::embedding
