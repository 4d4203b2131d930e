// The leave-one-out stage of a run asked for stability: the inference once more without each
// time course, on the bytes the run read, and GRN.stability.tsv added to the run's set.
#include <chrono>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "engine/link_support.h"
#include "engine/run_stages.h"
#include "output/file_formats.h"
#include "output/network_table_file.h"

namespace kintrace {

namespace {

// Takes a leave-one-out run's final network and passes the outer observer's stop requests on.
class LeaveOneOutObserver : public RunObserver {
 public:
  explicit LeaveOneOutObserver(const RunObserver* outer) : outer_(outer) {}
  void onProgress(const RunProgress& /*progress*/) override {}
  void onResults(const RunResultsView& results) override {
    finalNetwork.assign(results.finalNetwork.begin(), results.finalNetwork.end());
  }
  bool cancelRequested() const override { return kintrace::cancelRequested(outer_); }

  std::vector<double> finalNetwork;

 private:
  const RunObserver* outer_;
};

// Passes a leave-one-out run's warnings on, saying which run they come from.
class LeaveOneOutWarnings : public NumericalWarningSink {
 public:
  LeaveOneOutWarnings(NumericalWarningSink* outer, int leftOut) : outer_(outer), leftOut_(leftOut) {}
  void warn(std::string_view message) override {
    if (outer_ == nullptr) return;
    outer_->warn("leave-one-out run without time course " + std::to_string(leftOut_) + ": " +
                 std::string(message));
  }

 private:
  NumericalWarningSink* outer_;
  int leftOut_;
};

// Runs the inference once without each of `courses` (those of the run whose final network is
// `finalNetwork`), on the bytes that run read, each in `scratch` (a folder of its own, emptied by
// the caller), and sets `stability` (N x N, column-major) to the share of those runs whose final
// network keeps each link of the run's own. `finished` counts the runs done, for the message of a
// stop.
Status leaveOneOutStability(const DataFileBytes& data, const RunRequest& request,
                            const std::vector<RecordedTimeCourse>& timeCourses,
                            const std::vector<double>& finalNetwork,
                            const std::filesystem::path& scratch, std::vector<double>& stability,
                            int& finished) {
  const RunSettings& settings = request.settings;
  const int courses = static_cast<int>(timeCourses.size());
  std::vector<std::vector<double>> networks;
  const auto start = std::chrono::steady_clock::now();
  finished = 0;
  if (settings.observer != nullptr) settings.observer->onLeaveOneOutProgress(0, courses, -1.0);
  for (int left = 1; left <= courses; ++left) {
    LeaveOneOutObserver observer(settings.observer);
    LeaveOneOutWarnings warnings(settings.warnings, left);
    // Every setting of the run carries over: the programmes of every leave-one-out run go where
    // those of the main run went (to the ranks of an MPI job, say), on as many threads, in the
    // same form and under the same memory limit.
    const RunOutcome outcome =
        runOneInference(data, request.leaveOneOut(scratch, &warnings, &observer), left,
                        timeCourses[static_cast<std::size_t>(left - 1)].points);
    if (outcome.status.kind() == StatusKind::Cancelled) return outcome.status;
    const std::string run = "the run without time course " + std::to_string(left);
    if (!outcome.ok()) {
      return Status::unexpected(run + " failed: " + outcome.status.message());
    }
    if (observer.finalNetwork.size() != finalNetwork.size()) {
      return Status::unexpected(run + " has a network of another size");
    }
    networks.push_back(std::move(observer.finalNetwork));
    finished = left;
    if (settings.observer != nullptr) {
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
      settings.observer->onLeaveOneOutProgress(left, courses,
                                               elapsed.count() / left * (courses - left));
    }
  }
  std::vector<std::span<const double>> views(networks.begin(), networks.end());
  const std::vector<int> kept =
      linkSupport(finalNetwork, views, request.parameters.linkStrengthThreshold);
  stability.assign(kept.size(), 0.0);
  for (std::size_t at = 0; at < kept.size(); ++at) {
    stability[at] = static_cast<double>(kept[at]) / courses;
  }
  return Status::success();
}

}  // namespace

// The leave-one-out stage of a run whose own set is already in place in settings.outputDirectory
// (under `lock`, still held), `finalNetwork` its final network (N x N, column-major): runs it in a
// scratch folder inside a staging folder of its own, then adds GRN.stability.tsv and a run.json
// that lists it to the set; when the stage is stopped or fails, replaces run.json with one that
// says why the stability figures are missing. The outcome's status is the stage's; its summary's
// stabilityNote says what is on disk.
void addStability(const DataFileBytes& data, const RunRequest& request,
                  const std::vector<double>& finalNetwork, RunRecord record,
                  const OutputFolderLock& lock, RunOutcome& outcome) {
  const RunSettings& settings = request.settings;
  RunSummary& summary = outcome.summary;
  const int courses = static_cast<int>(summary.courses.size());
  auto stageStart = std::chrono::steady_clock::now();
  const auto report = [&settings](std::string_view notice) {
    if (settings.warnings != nullptr) settings.warnings->warn(notice);
  };
  ResultSet addition(settings.outputDirectory, ResultSet::Scope::Addition);
  const Status staged = Status::fromWrite(addition.prepare(report));
  Status stage = staged;
  std::filesystem::path scratch;
  if (stage.ok()) stage = Status::fromWrite(addition.createScratchDirectory(scratch));
  std::vector<double> stability;
  int finished = 0;
  if (stage.ok()) {
    try {
      stage = leaveOneOutStability(data, request, summary.courses, finalNetwork, scratch,
                                   stability, finished);
      if (stage.ok()) {
        stage = Status::fromWrite(writeLinkStabilityFile(
            addition.stagingDirectory(), summary.variableNames, stability,
            summary.variableCount()));
      }
    } catch (const std::bad_alloc&) {
      stage = Status::outOfMemory("memory exhausted during the leave-one-out runs on " +
                                  data.path.string());
    } catch (const std::exception& error) {
      stage = Status::unexpected("unexpected error during the leave-one-out runs on " +
                                 data.path.string() + ": " + error.what());
    }
  }
  const std::string folder = settings.outputDirectory.string();
  const std::string done = std::to_string(finished) + " of " + std::to_string(courses);
  if (stage.ok()) {
    record.stabilityMissing.clear();
    record.leaveOneOutRuns = courses;
    record.stages.push_back({"leave_one_out", lap(stageStart)});
    stage = recordFile(record, linkStabilityFileName,
                       addition.stagingDirectory() / linkStabilityFileName);
  } else if (stage.kind() == StatusKind::Cancelled) {
    record.stabilityMissing = "the leave-one-out runs were stopped after " + done +
                              " had finished, so no GRN.stability.tsv was written";
  } else {
    record.stabilityMissing = "the leave-one-out runs failed after " + done +
                              " had finished: " + stage.message();
  }
  record.finishedUtc = utcNow();
  Status placed = staged;
  if (placed.ok()) {
    placed = Status::fromWrite(writeRunRecordFile(addition.stagingDirectory(), record));
  }
  if (placed.ok()) placed = Status::fromWrite(addition.commit(&lock));
  if (settings.warnings != nullptr) {
    for (const std::string& warning : addition.warnings()) settings.warnings->warn(warning);
  }
  if (stage.ok() && placed.ok()) {
    summary.leaveOneOutRuns = courses;
    summary.stages = record.stages;
    return;
  }
  // The run's own results stand in every case below; the messages say what is missing.
  const std::string inPlace = "the results of the run are in place in " + folder +
                              ", without GRN.stability.tsv";
  if (!stage.ok()) {
    const std::string recorded =
        placed.ok() ? std::string("run.json says why")
                    : "run.json still says the leave-one-out runs had not finished (" +
                          placed.message() + ")";
    if (stage.kind() == StatusKind::Cancelled) {
      outcome.status = stage;
      summary.stabilityNote = "the leave-one-out runs were stopped after " + done + " had "
                              "finished; " + inPlace + "; " + recorded;
    } else {
      outcome.status = stage.withMessage("the leave-one-out runs failed after " + done +
                                         " had finished: " + stage.message() + "; " + inPlace +
                                         "; " + recorded);
      summary.stabilityNote = outcome.status.message();
    }
    return;
  }
  outcome.status = placed.withMessage("cannot put GRN.stability.tsv in place: " +
                                      placed.message() + "; " + inPlace +
                                      ", and its run.json says the leave-one-out runs had not "
                                      "finished");
  summary.stabilityNote = outcome.status.message();
}

}  // namespace kintrace
