#include "app/run_progress_text.h"

#include <gtest/gtest.h>

namespace kintrace {
namespace {

RunProgress progressOf(RunProgress::Stage stage) {
  RunProgress p;
  p.stage = stage;
  return p;
}

TEST(RunProgressText, DescribesEachStage) {
  RunProgress dataset = progressOf(RunProgress::Stage::DatasetDecomposed);
  dataset.dataset = 2;
  dataset.datasetCount = 4;
  EXPECT_EQ(progressText(dataset), "Dataset 2 of 4 decomposed");
  EXPECT_EQ(progressPercent(dataset), 10);

  RunProgress iteration = progressOf(RunProgress::Stage::IterationDone);
  iteration.iteration = 50;
  iteration.iterationLimit = 100;
  iteration.objective = 2.5;
  EXPECT_EQ(progressText(iteration), "Iteration 50 of at most 100, objective 2.50000000000000");
  EXPECT_EQ(progressPercent(iteration), 62);  // 25 + 75 * 50 / 100, truncated

  EXPECT_EQ(progressPercent(progressOf(RunProgress::Stage::CoexpressionDone)), 25);
  EXPECT_EQ(progressPercent(progressOf(RunProgress::Stage::ResultsWritten)), 100);
}

TEST(RunProgressText, PercentStaysInRangeForOddCounts) {
  RunProgress dataset = progressOf(RunProgress::Stage::DatasetDecomposed);
  EXPECT_EQ(progressPercent(dataset), 0);  // no dataset count yet
  RunProgress iteration = progressOf(RunProgress::Stage::IterationDone);
  iteration.iteration = 150;
  iteration.iterationLimit = 100;
  EXPECT_EQ(progressPercent(iteration), 100);
}

}  // namespace
}  // namespace kintrace
