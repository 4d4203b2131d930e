#include "app/run_progress_text.h"

#include <gtest/gtest.h>

#include <string_view>

namespace kintrace {
namespace {

RunProgress progressOf(RunProgress::Stage stage) {
  RunProgress p;
  p.stage = stage;
  return p;
}

// The window writes the engine's sentence of each report with a capital first letter.
TEST(RunProgressText, DescribesEachStage) {
  RunProgressTracker tracker;
  RunProgress dataset = progressOf(RunProgress::Stage::DatasetDecomposed);
  dataset.dataset = 2;
  dataset.datasetCount = 4;
  tracker.onProgress(dataset);
  EXPECT_EQ(tracker.text(), "Dataset 2 of 4 read and decomposed");
  EXPECT_EQ(progressPercent(dataset), 10);

  RunProgress iteration = progressOf(RunProgress::Stage::IterationDone);
  iteration.iteration = 50;
  iteration.iterationLimit = 100;
  iteration.objective = 2.5;
  tracker.onProgress(iteration);
  EXPECT_EQ(tracker.text(), "Iteration 50 of at most 100, objective 2.5");
  EXPECT_EQ(progressPercent(iteration), 88);  // 25 + 75 ln(51) / ln(101) = 88.90, truncated
  // The run's estimate of the time left follows, as a bound or as an estimate.
  iteration.iterationsLeft = 3;
  iteration.secondsLeft = 75.5;
  tracker.onProgress(iteration);
  EXPECT_EQ(tracker.text(), "Iteration 50 of at most 100, objective 2.5, about 76 s left");
  iteration.leftIsBound = true;
  tracker.onProgress(iteration);
  EXPECT_EQ(tracker.text(), "Iteration 50 of at most 100, objective 2.5, at most 76 s left");

  EXPECT_EQ(progressPercent(progressOf(RunProgress::Stage::CoexpressionDone)), 25);
  tracker.onProgress(progressOf(RunProgress::Stage::CoexpressionDone));
  EXPECT_EQ(tracker.text(), "Co-expression scores done");
  EXPECT_EQ(progressPercent(progressOf(RunProgress::Stage::ResultsWritten)), 100);
}

TEST(RunProgressText, PercentStaysInRangeForOddCounts) {
  RunProgress dataset = progressOf(RunProgress::Stage::DatasetDecomposed);
  EXPECT_EQ(progressPercent(dataset), 0);  // no dataset count yet
  RunProgress iteration = progressOf(RunProgress::Stage::IterationDone);
  // Past the limit the formula alone would give 25 + 75 ln(151) / ln(101) = 106.5, so this case
  // needs the cap at 100.
  iteration.iteration = 150;
  iteration.iterationLimit = 100;
  EXPECT_EQ(progressPercent(iteration), 100);
}

// The bar moves with the programmes of a pass: x iterations (a fraction for the pass under way)
// give 25 + 75 ln(1 + x) / ln(101), truncated; worked out by hand below.
TEST(RunProgressTracker, MovesWithTheProgrammesOfEachPass) {
  RunProgressTracker tracker;
  EXPECT_EQ(tracker.percent(), 0);
  EXPECT_EQ(tracker.text(), "Reading the data file");
  tracker.onProgress(progressOf(RunProgress::Stage::CoexpressionDone));
  EXPECT_EQ(tracker.percent(), 25);

  struct Step {
    int solved;  // 0: the iteration itself is reported
    int iteration;
    double secondsLeft;  // of the pass
    int percent;
    const char* text;
  };
  const Step steps[] = {
      // x = 0.25: 3.63
      {1, 0, 3.0, 28, "Iteration 1: programme 1 of 4 solved, about 3.0 s left in this pass"},
      {4, 0, -1.0, 36, "Iteration 1: programme 4 of 4 solved"},  // x = 1: 11.26
      {0, 1, -1.0, 36, "Iteration 1 of at most 100, objective 0.5"},
      {2, 0, -1.0, 39, "Iteration 2: programme 2 of 4 solved"},  // x = 1.5: 14.89
  };
  for (const Step& step : steps) {
    if (step.solved > 0) {
      tracker.onProgrammeSolved(step.solved, 4, step.secondsLeft);
    } else {
      RunProgress done = progressOf(RunProgress::Stage::IterationDone);
      done.iteration = step.iteration;
      done.iterationLimit = 100;
      done.objective = 0.5;
      tracker.onProgress(done);
    }
    EXPECT_EQ(tracker.percent(), step.percent) << step.text;
    EXPECT_EQ(tracker.text(), step.text);
  }
  tracker.onProgress(progressOf(RunProgress::Stage::ResultsWritten));
  EXPECT_EQ(tracker.percent(), 100);
}

TEST(RunProgressTracker, ShowsEachStageWithItsTimeLeftUntilTheNextReport) {
  using Stage = StageProgress::Stage;
  RunProgressTracker tracker;
  tracker.onProgress(progressOf(RunProgress::Stage::DatasetDecomposed));
  struct Step {
    StageProgress stage;
    int percent;
    const char* text;
  };
  const Step steps[] = {
      {{.stage = Stage::Coexpression, .done = 0, .total = 1000}, 20,
       "Co-expression scores: 0 of 1000 gene pairs"},
      {{.stage = Stage::Coexpression, .done = 600, .total = 1000, .secondsLeft = 40.0}, 23,
       "Co-expression scores: 600 of 1000 gene pairs, about 40 s left"},
      // After the scores (25 %): CC.dat is written, which by itself would place the bar at the
      // end of the decomposition (20 %); the bar does not go back.
      {{.stage = Stage::Writing, .done = 0, .total = 1, .file = "CC.dat"}, 25,
       "Writing CC.dat (0 of 1 result files written)"},
      {{.stage = Stage::Consensus, .done = 0, .total = 1, .iteration = 3}, 25,
       "Iteration 3: consensus and objective"},
      {{.stage = Stage::Writing, .done = 2, .total = 5, .file = "GRN.tsv", .secondsLeft = 3.0},
       25, "Writing GRN.tsv (2 of 5 result files written), about 3.0 s left"},
  };
  for (const Step& step : steps) {
    if (step.stage.file == std::string_view("CC.dat")) {
      tracker.onProgress(progressOf(RunProgress::Stage::CoexpressionDone));
    }
    tracker.onStage(step.stage);
    EXPECT_EQ(tracker.text(), step.text);
    EXPECT_EQ(tracker.percent(), step.percent) << step.text;
  }
  // The next report of another kind takes over the line.
  tracker.onProgrammeSolved(1, 4);
  EXPECT_EQ(tracker.text(), "Iteration 1: programme 1 of 4 solved");
  tracker.onProgress(progressOf(RunProgress::Stage::ResultsWritten));
  EXPECT_EQ(tracker.text(), "Results written");
}

// A run that settles after 2 of its 100 iterations stands at 42 % (25 + 75 ln 3 / ln 101 = 42.85,
// truncated): its final stages then fill the bar from 95 to 100 as the result files are written,
// and a time left under a tenth of a second reads "under", not "about under".
TEST(RunProgressTracker, FinalStagesFillTheBarAfterAnEarlyEnd) {
  using Stage = StageProgress::Stage;
  RunProgressTracker tracker;
  RunProgress done = progressOf(RunProgress::Stage::IterationDone);
  done.iteration = 2;
  done.iterationLimit = 100;
  tracker.onProgress(done);
  EXPECT_EQ(tracker.percent(), 42);
  struct Step {
    StageProgress stage;
    int percent;
    const char* text;
  };
  const Step steps[] = {
      // CC.dat is written before the joint stage; only the final files count here.
      {{.stage = Stage::FinalFigures, .done = 0, .total = 1}, 95,
       "Final network, link count and confidence figures"},
      {{.stage = Stage::Writing, .done = 0, .total = 5, .file = "GRN.dat"}, 95,
       "Writing GRN.dat (0 of 5 result files written)"},
      {{.stage = Stage::Writing, .done = 3, .total = 5, .file = "GRN.tsv", .secondsLeft = 0.04},
       98, "Writing GRN.tsv (3 of 5 result files written), under 0.1 s left"},
      {{.stage = Stage::Writing, .done = 4, .total = 5, .file = "GRN.dot", .secondsLeft = 75.0},
       99, "Writing GRN.dot (4 of 5 result files written), about 75 s left"},
  };
  for (const Step& step : steps) {
    tracker.onStage(step.stage);
    EXPECT_EQ(tracker.percent(), step.percent) << step.text;
    EXPECT_EQ(tracker.text(), step.text);
  }
  tracker.onProgress(progressOf(RunProgress::Stage::ResultsWritten));
  EXPECT_EQ(tracker.percent(), 100);
  EXPECT_EQ(tracker.text(), "Results written");
}

TEST(RunProgressTracker, CountsTheLeaveOneOutRunsAfterTheResults) {
  RunProgressTracker tracker;
  tracker.onProgress(progressOf(RunProgress::Stage::ResultsWritten));
  struct Step {
    int done;
    double secondsLeft;
    int percent;
    const char* text;
  };
  const Step steps[] = {
      {0, -1.0, 0, "Leave-one-out runs: 4, one without each time course"},
      {1, 93.0, 25, "Leave-one-out run 1 of 4 done (without time course 1), about 93 s left"},
      {3, 31.0, 75, "Leave-one-out run 3 of 4 done (without time course 3), about 31 s left"},
      {4, 0.0, 100, "Leave-one-out run 4 of 4 done (without time course 4)"},
  };
  for (const Step& step : steps) {
    tracker.onLeaveOneOutProgress(step.done, 4, step.secondsLeft);
    EXPECT_EQ(tracker.percent(), step.percent) << step.text;
    EXPECT_EQ(tracker.text(), step.text);
  }
}

}  // namespace
}  // namespace kintrace
