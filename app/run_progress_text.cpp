#include "app/run_progress_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/inference_parameters.h"
#include "engine/progress_text.h"

namespace kintrace {
namespace {

// Share of the bar reached when all datasets are decomposed, and when co-expression is done; the
// iterations fill the rest up to 100.
constexpr int kDecompositionShare = 20;
constexpr int kCoexpressionShare = 25;
// Once the joint stage has ended (however few of its allowed iterations it took), the final
// figures and the result files fill the bar from here to 100.
constexpr int kFinalStageShare = 95;

// The engine's sentence as the window writes it: with a capital first letter.
std::string capitalised(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace

// Maps iterations to 25..100 on a logarithmic scale, so early iterations move the bar most. With a
// limit of 100, 9 iterations give log(10) / log(101) = 0.499, hence 25 + 37 = 62. Capping at the
// limit keeps the result from passing 100.
int jointStagePercent(double iterations, int limit) {
  // The negated comparison also catches NaN, and a limit of zero would make the divisor log1p(0) =
  // 0.
  if (limit <= 0 || !(iterations > 0.0)) return kCoexpressionShare;
  const double share = std::log1p(std::min(iterations, static_cast<double>(limit))) /
                       std::log1p(static_cast<double>(limit));
  return kCoexpressionShare + static_cast<int>((100 - kCoexpressionShare) * share);
}

int progressPercent(const RunProgress& progress) {
  switch (progress.stage) {
    case RunProgress::Stage::DatasetDecomposed:
      if (progress.datasetCount <= 0) return 0;
      // Multiplying before the integer division keeps the fraction: dataset 2 of 3 gives 40 / 3 =
      // 13, where 2 / 3 first would give 0.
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

void RunProgressTracker::onProgrammeSolved(int solved, int count, double secondsLeft) {
  stageShown_ = false;
  solved_ = solved;
  programmeCount_ = count;
  passSecondsLeft_ = secondsLeft;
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
    return capitalised(
        leaveOneOutText(leaveOneOutDone_, leaveOneOutCount_, leaveOneOutSecondsLeft_));
  }
  if (stageShown_) return capitalised(stageProgressText(stage_));
  if (solved_ > 0 && programmeCount_ > 0) {
    return capitalised(
        programmeSolvedText(iterationsDone_ + 1, solved_, programmeCount_, passSecondsLeft_));
  }
  return reported_ ? capitalised(progressText(last_)) : "Reading the data file";
}

}  // namespace kintrace
