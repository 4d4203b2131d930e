// The sentences of a run's progress that every front end shows, one per kind of report.
#include "engine/progress_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace kintrace {
namespace {

// Builds a report fixed at iteration 50 of 100, so the cases vary only in the objective and the
// time-left fields. The two numbers beside the objective are easily swapped: iterations left comes
// first, then seconds left.
RunProgress iterationDone(double objective, int iterationsLeft, double secondsLeft, bool bound) {
  return {.stage = RunProgress::Stage::IterationDone,
          .iteration = 50,
          .iterationLimit = 100,
          .objective = objective,
          .secondsLeft = secondsLeft,
          .iterationsLeft = iterationsLeft,
          .leftIsBound = bound};
}

TEST(ProgressText, EachRunProgress) {
  struct Case {
    RunProgress progress;
    const char* text;
  };
  // The bound flag turns "about 75 s" into "at most 75 s" for the same 75.4 seconds, while 0.02
  // seconds reads "under 0.1 s" with no "at most" even though the flag is set.
  const Case cases[] = {
      {{.stage = RunProgress::Stage::DatasetDecomposed, .dataset = 2, .datasetCount = 4},
       "dataset 2 of 4 read and decomposed"},
      {{.stage = RunProgress::Stage::CoexpressionDone}, "co-expression scores done"},
      {iterationDone(2.5, 0, 0.0, false), "iteration 50 of at most 100, objective 2.5"},
      // Ten significant digits: 3.141592653|58979 rounds up.
      {iterationDone(3.14159265358979, 0, 0.0, false),
       "iteration 50 of at most 100, objective 3.141592654"},
      {iterationDone(1e-12, 0, 0.0, false), "iteration 50 of at most 100, objective 1e-12"},
      {iterationDone(-0.25, 3, 75.4, false),
       "iteration 50 of at most 100, objective -0.25, about 75 s left"},
      {iterationDone(2.5, 3, 75.4, true),
       "iteration 50 of at most 100, objective 2.5, at most 75 s left"},
      {iterationDone(2.5, 3, 0.02, true),
       "iteration 50 of at most 100, objective 2.5, under 0.1 s left"},
      // No iteration is expected any more: whatever the seconds say, no time left.
      {iterationDone(2.5, 0, 12.0, false), "iteration 50 of at most 100, objective 2.5"},
      {{.stage = RunProgress::Stage::ResultsWritten}, "results written"},
  };
  for (const Case& row : cases) EXPECT_EQ(progressText(row.progress), row.text);
}

TEST(ProgressText, EachStageWithItsTimeLeftWhileSomeIsToCome) {
  using Stage = StageProgress::Stage;
  struct Case {
    StageProgress progress;
    const char* text;
  };
  // For reading and decomposition, done counts finished datasets and the text names the one in
  // hand: done = 1 of 3 gives "dataset 2 of 3". Co-expression and writing show the finished count
  // itself. Short times keep one decimal (2.84 gives 2.8, 3.0 stays 3.0) but 40.0 is shown as 40.
  // At 1000 of 1000 pairs the 40 seconds are dropped, because nothing is left to do.
  const Case cases[] = {
      {{.stage = Stage::Reading, .done = 0, .total = 0}, "reading the data file's header"},
      {{.stage = Stage::Reading, .done = 1, .total = 3, .secondsLeft = 2.84},
       "reading dataset 2 of 3, about 2.8 s left"},
      {{.stage = Stage::Decomposition, .done = 0, .total = 3}, "decomposing dataset 1 of 3"},
      {{.stage = Stage::Coexpression, .done = 600, .total = 1000, .secondsLeft = 40.0},
       "co-expression scores: 600 of 1000 gene pairs, about 40 s left"},
      {{.stage = Stage::Coexpression, .done = 1000, .total = 1000, .secondsLeft = 40.0},
       "co-expression scores: 1000 of 1000 gene pairs"},
      {{.stage = Stage::Programmes, .done = 0, .total = 60, .iteration = 2},
       "iteration 2: 60 row programmes"},
      {{.stage = Stage::Consensus, .done = 0, .total = 1, .iteration = 3},
       "iteration 3: consensus and objective"},
      {{.stage = Stage::FinalFigures, .done = 0, .total = 1},
       "final network, link count and confidence figures"},
      {{.stage = Stage::Writing, .done = 2, .total = 5, .file = "GRN.tsv", .secondsLeft = 3.0},
       "writing GRN.tsv (2 of 5 result files written), about 3.0 s left"},
  };
  for (const Case& row : cases) EXPECT_EQ(stageProgressText(row.progress), row.text);
}

TEST(ProgressText, ProgrammesOfAPass) {
  struct Case {
    int solved;
    double secondsLeft;
    const char* text;
  };
  // Here the number names the programme just solved, with no step to the next one. A negative time
  // means there is no estimate and leaves the phrase out; the last programme leaves it out too,
  // even when given 3.0 seconds.
  const Case cases[] = {
      {5, 3.0, "iteration 2: programme 5 of 40 solved, about 3.0 s left in this pass"},
      {5, 0.01, "iteration 2: programme 5 of 40 solved, under 0.1 s left in this pass"},
      {5, -1.0, "iteration 2: programme 5 of 40 solved"},
      {40, 3.0, "iteration 2: programme 40 of 40 solved"},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(programmeSolvedText(2, row.solved, 40, row.secondsLeft), row.text);
  }
}

TEST(ProgressText, LeaveOneOutRuns) {
  struct Case {
    int done;
    double secondsLeft;
    const char* text;
  };
  // Zero runs done announces the whole series instead of a finished run. After that the count also
  // names the course left out, so run 2 is the one without time course 2; this ties the text to
  // runs that finish in course order.
  const Case cases[] = {
      {0, -1.0, "leave-one-out runs: 6, one without each time course"},
      {2, 2.84, "leave-one-out run 2 of 6 done (without time course 2), about 2.8 s left"},
      {2, -1.0, "leave-one-out run 2 of 6 done (without time course 2)"},
      {6, 0.0, "leave-one-out run 6 of 6 done (without time course 6)"},
  };
  for (const Case& row : cases) EXPECT_EQ(leaveOneOutText(row.done, 6, row.secondsLeft), row.text);
}

// The mean time of the programmes solved so far times those still to come.
TEST(ProgressText, PassTimeLeft) {
  struct Case {
    double elapsed;
    int solved;
    double secondsLeft;
  };
  // The second row is 3 / 1 * 39 = 117. The others give -1, the value for which
  // programmeSolvedText shows no time: with none solved there is no mean to use, with 40 of 40
  // nothing is to come, and a NaN elapsed time must not reach the text.
  const Case cases[] = {{2.0, 5, 14.0},  // 2 / 5 * 35
                        {3.0, 1, 117.0}, {2.0, 0, -1.0}, {2.0, 40, -1.0},
                        {std::numeric_limits<double>::quiet_NaN(), 5, -1.0}};
  for (const Case& row : cases) {
    // The comparison is exact, so rearranging the arithmetic in passSecondsLeft could fail a row
    // through rounding alone.
    EXPECT_EQ(passSecondsLeft(row.elapsed, row.solved, 40), row.secondsLeft) << row.solved;
  }
  ProgrammePassClock clock;
  // The number given to start is the iteration that text prints. Asking for the text of a finished
  // pass keeps the expected sentence free of any measured time.
  clock.start(3);
  EXPECT_EQ(clock.text(40, 40), "iteration 3: programme 40 of 40 solved");
  // Right after the start: the time of one programme (well under a minute) for the other.
  const double left = clock.secondsLeft(1, 2);
  // Real time has passed, so only bounds can be checked; the lower one also rejects the -1 that
  // stands for no estimate.
  EXPECT_GE(left, 0.0);
  EXPECT_LT(left, 60.0);
}

}  // namespace
}  // namespace kintrace
