#include "app/run_progress_text.h"

#include <algorithm>

#include "app/main_dialog.h"

namespace kintrace {
namespace {

// Share of the bar reached when all datasets are decomposed, and when co-expression is done; the
// iterations fill the rest up to 100.
constexpr int kDecompositionShare = 20;
constexpr int kCoexpressionShare = 25;

}  // namespace

std::string progressText(const RunProgress& progress) {
  switch (progress.stage) {
    case RunProgress::Stage::DatasetDecomposed:
      return "Dataset " + std::to_string(progress.dataset) + " of " +
             std::to_string(progress.datasetCount) + " decomposed";
    case RunProgress::Stage::CoexpressionDone:
      return "Co-expression matrix written";
    case RunProgress::Stage::IterationDone:
      return "Iteration " + std::to_string(progress.iteration) + " of at most " +
             std::to_string(progress.iterationLimit) + ", objective " +
             parameterText(progress.objective);
    case RunProgress::Stage::ResultsWritten:
      return "Results written";
  }
  return {};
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
      if (progress.iterationLimit <= 0) return kCoexpressionShare;
      return kCoexpressionShare +
             std::clamp((100 - kCoexpressionShare) * progress.iteration / progress.iterationLimit,
                        0, 100 - kCoexpressionShare);
    case RunProgress::Stage::ResultsWritten:
      return 100;
  }
  return 0;
}

}  // namespace kintrace
