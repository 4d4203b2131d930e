#pragma once

// The words of a run's progress, one sentence per kind of report, for every front end: the
// command line writes them as they are, the window with a capital first letter, Python's text
// line and bar as the extension hands them over. Lower case, no full stop; every number is
// written without regard to the process's locale.

#include <chrono>
#include <string>

#include "engine/run_observer.h"

namespace kintrace {

// A length of time for people, in the unit that suits it: "under 0.1 s" below a twentieth of a
// second, tenths of a second below ten seconds ("2.8 s"), whole seconds below two minutes
// ("52 s"), whole minutes below two hours ("3 min"), then hours in tenths ("2.5 h"). Each unit
// ends where its rounding would reach the next, so that no text reads "10.0 s", "120 s" or
// "120 min". A negative time reads as none ("under 0.1 s"); not a number or an infinity as
// "unknown".
std::string durationText(double seconds);

// "about T left", "at most T left" for a bound (T: durationText), or "under 0.1 s left" alone,
// which needs neither word.
std::string timeLeftText(double seconds, bool bound = false);

// `text` followed by ", " and timeLeftText when `secondsLeft` is known (finite, 0 or more);
// `text` alone otherwise.
std::string withTimeLeft(std::string text, double secondsLeft, bool bound = false);

// A report of RunObserver::onProgress: "dataset 2 of 4 read and decomposed", "co-expression
// scores done", "iteration 3 of at most 100, objective 0.1234567891, about 52 s left" (the
// objective to ten significant digits, the time left while iterations are expected, "at most"
// when the iteration limit bounds it) or "results written".
std::string progressText(const RunProgress& progress);

// A short description of `progress` without the time left, such as "co-expression scores: 1200
// of 5000 gene pairs".
std::string stageText(const StageProgress& progress);

// stageText with the stage's time left while some of it is still to come.
std::string stageProgressText(const StageProgress& progress);

// A report of RunObserver::onProgrammeSolved in the pass of iteration `iteration`: "iteration 2:
// programme 5 of 40 solved", then ", about 3.0 s left in this pass" while programmes remain and
// `secondsLeft` is known (finite, 0 or more).
std::string programmeSolvedText(int iteration, int solved, int count, double secondsLeft);

// A report of RunObserver::onLeaveOneOutProgress: "leave-one-out runs: 6, one without each time
// course" when they start (`done` 0), then "leave-one-out run 2 of 6 done (without time course
// 2)" with the time left of the others while some remain and `secondsLeft` is known.
std::string leaveOneOutText(int done, int count, double secondsLeft);

// The time the rest of a pass of programmes will take, from the mean time of the `solved` of
// `count` solved in `elapsedSeconds`; -1 (not known) before the first and after the last.
double passSecondsLeft(double elapsedSeconds, int solved, int count);

// Times the pass of programmes under way for programmeSolvedText. start() at the pass's
// StageProgress::Stage::Programmes report; not thread-safe (an observer's reports never overlap).
class ProgrammePassClock {
 public:
  void start(int iteration);
  int iteration() const { return iteration_; }
  // passSecondsLeft of the time since start().
  double secondsLeft(int solved, int count) const;
  // programmeSolvedText of this pass with secondsLeft.
  std::string text(int solved, int count) const;

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  int iteration_ = 0;
};

}  // namespace kintrace
