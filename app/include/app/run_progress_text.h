#pragma once

#include <string>

#include "engine/run_observer.h"

namespace kintrace {

// How far a run has come as a percentage from 0 to 100. Decomposing the datasets fills the first
// fifth and the co-expression stage reaches a quarter. The joint iterations fill the rest on a
// logarithmic scale, 25 + 75 ln(1 + x) / ln(1 + limit) after x iterations, because most runs
// settle within a few of the allowed iterations. Writing the results reaches 100.
int progressPercent(const RunProgress& progress);

// The percentage of `iterations` joint iterations (a fraction counts the programmes of the pass
// under way) out of at most `limit`, on the scale of progressPercent.
int jointStagePercent(double iterations, int limit);

// Follows one run's reports, in the order they arrive, and says how far the run has come: the
// engine's sentence of the latest report (engine/progress_text.h) with a capital first letter.
// Within a joint iteration the programmes solved so far move the bar on; once the joint stage has
// ended (its final figures are under way) the bar stands at 95 and the result files written fill
// the rest.
class RunProgressTracker {
 public:
  void onProgress(const RunProgress& progress);
  // `secondsLeft`: what the rest of the pass will take (negative: not known).
  void onProgrammeSolved(int solved, int count, double secondsLeft = -1.0);
  // The stage under way (reading, decomposition, co-expression scores, consensus, final figures,
  // writing); shown with its time left until the next report of another kind.
  void onStage(const StageProgress& stage);
  // After the main run's results: `done` of `count` leave-one-out runs, `secondsLeft` for the
  // others (negative: not known yet). The bar then counts these runs from 0 to 100 again.
  void onLeaveOneOutProgress(int done, int count, double secondsLeft);

  // Never lower than before within the run; from 0 again for the leave-one-out runs.
  int percent() const { return percent_; }
  std::string text() const;  // "Reading the data file" before the first report

 private:
  int currentPercent() const;  // where the latest reports place the bar
  void settle();               // percent_ after a report
  int percent_ = 0;
  RunProgress last_;
  bool reported_ = false;
  StageProgress stage_;
  bool stageShown_ = false;  // the latest report is a stage's
  bool jointStageEnded_ = false;  // the final figures have been reported
  int iterationsDone_ = 0;
  int solved_ = 0;  // programmes of the pass under way (0: none reported since the last iteration)
  int programmeCount_ = 0;
  double passSecondsLeft_ = -1.0;
  int leaveOneOutDone_ = 0;
  int leaveOneOutCount_ = 0;  // 0: the leave-one-out runs have not started
  double leaveOneOutSecondsLeft_ = -1.0;
};

}  // namespace kintrace
