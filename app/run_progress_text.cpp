#include "app/run_progress_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/main_dialog.h"
#include "app/results_summary.h"
#include "engine/inference_parameters.h"

namespace kintrace {
namespace {

// Share of the bar reached when all datasets are decomposed, and when co-expression is done; the
// iterations fill the rest up to 100.
constexpr int kDecompositionShare = 20;
constexpr int kCoexpressionShare = 25;
// Once the joint stage has ended (however few of its allowed iterations it took), the final
// figures and the result files fill the bar from here to 100.
constexpr int kFinalStageShare = 95;

}  // namespace

std::string timeLeftText(double seconds, bool bound) {
  // "about under 0.1 s" says nothing an "under" does not.
  const std::string duration = durationText(seconds);
  if (duration.rfind("under", 0) == 0) return duration + " left";
  return (bound ? "at most " : "about ") + duration + " left";
}

std::string progressText(const RunProgress& progress) {
  switch (progress.stage) {
    case RunProgress::Stage::DatasetDecomposed:
      return "Dataset " + std::to_string(progress.dataset) + " of " +
             std::to_string(progress.datasetCount) + " decomposed";
    case RunProgress::Stage::CoexpressionDone:
      return "Co-expression matrix written";
    case RunProgress::Stage::IterationDone: {
      std::string text = "Iteration " + std::to_string(progress.iteration) + " of at most " +
                         std::to_string(progress.iterationLimit) + ", objective " +
                         parameterText(progress.objective);
      // The run's estimate of what is left: a bound from the iteration limit after the first
      // pass, an estimate from the objective's course after later ones.
      if (progress.iterationsLeft > 0) {
        text += ", " + timeLeftText(progress.secondsLeft, progress.leftIsBound);
      }
      return text;
    }
    case RunProgress::Stage::ResultsWritten:
      return "Results written";
  }
  return {};
}

int jointStagePercent(double iterations, int limit) {
  if (limit <= 0 || !(iterations > 0.0)) return kCoexpressionShare;
  const double share = std::log1p(std::min(iterations, static_cast<double>(limit))) /
                       std::log1p(static_cast<double>(limit));
  return kCoexpressionShare + static_cast<int>((100 - kCoexpressionShare) * share);
}

int progressPercent(const RunProgress& progress) {
  switch (progress.stage) {
    case RunProgress::Stage::DatasetDecomposed:
      if (progress.datasetCount <= 0) return 0;
      return std::clamp(kDecompositionShare * progress.dataset / progress.datasetCount, 0,
                        kDecompositionShare);
    case RunProgress::Stage::CoexpressionDone:
      return kCoexpressionShare;
    case RunProgress::Stage::IterationDone:
      return jointStagePercent(progress.iteration, progress.iterationLimit);
    case RunProgress::Stage::ResultsWritten:
      return 100;
  }
  return 0;
}

void RunProgressTracker::onStage(const StageProgress& stage) {
  stage_ = stage;
  stageShown_ = true;
  if (stage.stage == StageProgress::Stage::FinalFigures) jointStageEnded_ = true;
  // A pass's programmes report themselves; the count of the previous pass is stale.
  if (stage.stage == StageProgress::Stage::Programmes) {
    solved_ = 0;
    programmeCount_ = 0;
  }
  settle();
}

void RunProgressTracker::onProgress(const RunProgress& progress) {
  last_ = progress;
  reported_ = true;
  stageShown_ = false;
  if (progress.stage == RunProgress::Stage::IterationDone) iterationsDone_ = progress.iteration;
  solved_ = 0;
  programmeCount_ = 0;
  settle();
}

void RunProgressTracker::onProgrammeSolved(int solved, int count) {
  stageShown_ = false;
  solved_ = solved;
  programmeCount_ = count;
  settle();
}

void RunProgressTracker::onLeaveOneOutProgress(int done, int count, double secondsLeft) {
  leaveOneOutDone_ = done;
  leaveOneOutCount_ = count;
  leaveOneOutSecondsLeft_ = secondsLeft;
  settle();
}

void RunProgressTracker::settle() {
  // The leave-one-out runs start the bar again at 0; within a run it never goes back, although
  // a report of one stage (the file a stage writes, the programmes of the next pass) can place
  // it lower than the last.
  const int now = currentPercent();
  percent_ = leaveOneOutCount_ > 0 ? now : std::max(percent_, now);
}

int RunProgressTracker::currentPercent() const {
  if (leaveOneOutCount_ > 0) {
    return std::clamp(100 * leaveOneOutDone_ / leaveOneOutCount_, 0, 100);
  }
  if (stageShown_ && stage_.stage == StageProgress::Stage::Coexpression && stage_.total > 0) {
    // The scores fill the bar from the end of the decomposition to their own share.
    return kDecompositionShare +
           static_cast<int>((kCoexpressionShare - kDecompositionShare) *
                            std::clamp(static_cast<double>(stage_.done) /
                                           static_cast<double>(stage_.total),
                                       0.0, 1.0));
  }
  if (jointStageEnded_) {
    // The final figures, then the result files one by one.
    const bool writing = stage_.stage == StageProgress::Stage::Writing && stage_.total > 0;
    const double share = writing ? std::clamp(static_cast<double>(stage_.done) /
                                                  static_cast<double>(stage_.total),
                                              0.0, 1.0)
                                 : 0.0;
    const int percent = kFinalStageShare + static_cast<int>((100 - kFinalStageShare) * share);
    return reported_ && last_.stage == RunProgress::Stage::ResultsWritten ? 100 : percent;
  }
  if (solved_ > 0 && programmeCount_ > 0) {
    return jointStagePercent(
        iterationsDone_ + static_cast<double>(solved_) / static_cast<double>(programmeCount_),
        iterationLimit);
  }
  return reported_ ? progressPercent(last_) : 0;
}

std::string RunProgressTracker::text() const {
  if (leaveOneOutCount_ > 0) {
    std::string text = "Leave-one-out stability: run " + std::to_string(leaveOneOutDone_) +
                       " of " + std::to_string(leaveOneOutCount_) + " done";
    if (leaveOneOutDone_ < leaveOneOutCount_ && leaveOneOutSecondsLeft_ >= 0) {
      text += ", " + timeLeftText(leaveOneOutSecondsLeft_, false);
    }
    return text;
  }
  if (stageShown_) {
    std::string text = stageText(stage_);
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (stage_.secondsLeft >= 0.0 && stage_.done < stage_.total) {
      text += ", " + timeLeftText(stage_.secondsLeft, false);
    }
    return text;
  }
  if (solved_ > 0 && programmeCount_ > 0) {
    return "Iteration " + std::to_string(iterationsDone_ + 1) + ": programme " +
           std::to_string(solved_) + " of " + std::to_string(programmeCount_) + " solved";
  }
  return reported_ ? progressText(last_) : "Reading the data file";
}

}  // namespace kintrace
