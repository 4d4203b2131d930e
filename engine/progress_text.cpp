/*
 * Words the progress of a run for display: stages, iterations, solved programmes, leave-one-out
 * runs and the time left. The text builders put together a description and hand it with a number
 * of seconds to withTimeLeft or timeLeftText, which word the duration through durationText. A
 * negative or non-finite number of seconds means that the time is not known, and the text then
 * simply ends without it. ProgrammePassClock supplies such a figure for one pass, and its start
 * has to run before its other methods give a meaningful answer.
 */
#include "engine/progress_text.h"

#include <cmath>
#include <string>
#include <utility>

#include "output/number_text.h"

namespace kintrace {

namespace {

bool known(double seconds) { return std::isfinite(seconds) && seconds >= 0.0; }

std::string doneOf(long long done, long long total) {
  return std::to_string(done) + " of " + std::to_string(total);
}

}  // namespace

std::string durationText(double seconds) {
  if (!std::isfinite(seconds)) return "unknown";
  // Each bound is the point from which the unit's rounding gives the next unit's first value.
  if (seconds < 0.05) return "under 0.1 s";
  // Just below the bound 9.94 gives "9.9 s"; from 9.95 one decimal would round to "10.0 s", so the
  // whole-second form takes over with "10 s".
  if (seconds < 9.95) return fixedNumberText(seconds, 1) + " s";
  if (seconds < 119.5) return fixedNumberText(seconds, 0) + " s";
  // 119.5 s is the first value that rounds to 2 min, and 119.5 min is 1.99 h, which the last line
  // writes as "2.0 h". Moving a bound without its neighbour's rounding would make the text jump
  // backwards as time grows.
  if (seconds < 119.5 * 60.0) return fixedNumberText(seconds / 60.0, 0) + " min";
  return fixedNumberText(seconds / 3600.0, 1) + " h";
}

std::string timeLeftText(double seconds, bool bound) {
  const std::string duration = durationText(seconds);
  // "about under 0.1 s" says nothing an "under" does not.
  if (duration.starts_with("under")) return duration + " left";
  return (bound ? "at most " : "about ") + duration + " left";
}

// Takes the text by value so that callers can move theirs in. An unknown time leaves it unchanged,
// which lets callers pass -1.0 to say that nothing should be added.
std::string withTimeLeft(std::string text, double secondsLeft, bool bound) {
  if (known(secondsLeft)) text += ", " + timeLeftText(secondsLeft, bound);
  return text;
}

std::string progressText(const RunProgress& progress) {
  using Stage = RunProgress::Stage;
  switch (progress.stage) {
    case Stage::DatasetDecomposed:
      return "dataset " + doneOf(progress.dataset, progress.datasetCount) + " read and decomposed";
    case Stage::CoexpressionDone:
      return "co-expression scores done";
    case Stage::IterationDone: {
      std::string text = "iteration " + std::to_string(progress.iteration) + " of at most " +
                         std::to_string(progress.iterationLimit) + ", objective " +
                         significantNumberText(progress.objective, 10);
      // The time left means something only while iterations are expected.
      if (progress.iterationsLeft <= 0) return text;
      return withTimeLeft(std::move(text), progress.secondsLeft, progress.leftIsBound);
    }
    case Stage::ResultsWritten:
      return "results written";
  }
  return {};
}

// For reading and decomposing, done counts finished datasets, so the one in hand is done + 1: with
// 2 of 5 finished the text says "dataset 3 of 5". The gene pairs and result files show the
// finished count itself.
std::string stageText(const StageProgress& progress) {
  using Stage = StageProgress::Stage;
  const std::string iteration = "iteration " + std::to_string(progress.iteration);
  switch (progress.stage) {
    case Stage::Reading:
      return progress.total == 0 ? "reading the data file's header"
                                 : "reading dataset " + doneOf(progress.done + 1, progress.total);
    case Stage::Decomposition:
      return "decomposing dataset " + doneOf(progress.done + 1, progress.total);
    case Stage::Coexpression:
      return "co-expression scores: " + doneOf(progress.done, progress.total) + " gene pairs";
    case Stage::Programmes:
      return iteration + ": " + std::to_string(progress.total) + " row programmes";
    case Stage::Consensus:
      return iteration + ": consensus and objective";
    case Stage::FinalFigures:
      return "final network, link count and confidence figures";
    case Stage::Writing:
      return std::string("writing ") + progress.file + " (" +
             doneOf(progress.done, progress.total) + " result files written)";
  }
  return {};
}

// Once done reaches total, -1.0 replaces the reported seconds, so a finished stage never shows a
// remaining time.
std::string stageProgressText(const StageProgress& progress) {
  return withTimeLeft(stageText(progress),
                      progress.done < progress.total ? progress.secondsLeft : -1.0);
}

std::string programmeSolvedText(int iteration, int solved, int count, double secondsLeft) {
  std::string text = "iteration " + std::to_string(iteration) + ": programme " +
                     std::to_string(solved) + " of " + std::to_string(count) + " solved";
  if (solved < count && known(secondsLeft)) {
    text += ", " + timeLeftText(secondsLeft) + " in this pass";
  }
  return text;
}

// The number of finished runs also names the time course left out, so the text is right only if
// the runs go through the time courses in order from the first.
std::string leaveOneOutText(int done, int count, double secondsLeft) {
  if (done == 0) {
    return "leave-one-out runs: " + std::to_string(count) + ", one without each time course";
  }
  std::string text = "leave-one-out run " + std::to_string(done) + " of " +
                     std::to_string(count) + " done (without time course " +
                     std::to_string(done) + ")";
  return withTimeLeft(std::move(text), done < count ? secondsLeft : -1.0);
}

// Assumes that the remaining programmes take as long on average as the solved ones: 3 of 10 solved
// in 12 s gives 12 / 3 * 7 = 28 s. Before the first is solved there is no average, and after the
// last nothing is left; both give -1.0.
double passSecondsLeft(double elapsedSeconds, int solved, int count) {
  if (solved <= 0 || solved >= count || !known(elapsedSeconds)) return -1.0;
  return elapsedSeconds / solved * (count - solved);
}

void ProgrammePassClock::start(int iteration) {
  start_ = std::chrono::steady_clock::now();
  iteration_ = iteration;
}

// The steady clock does not follow changes of the system time, so the elapsed time cannot turn
// negative within a pass.
double ProgrammePassClock::secondsLeft(int solved, int count) const {
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
  return passSecondsLeft(elapsed.count(), solved, count);
}

std::string ProgrammePassClock::text(int solved, int count) const {
  return programmeSolvedText(iteration_, solved, count, secondsLeft(solved, count));
}

}  // namespace kintrace
