#pragma once

#include <span>
#include <string>

namespace kintrace {

// One step of a run's progress.
struct RunProgress {
  enum class Stage {
    DatasetDecomposed,  // dataset `dataset` of `datasetCount` read and decomposed
    CoexpressionDone,   // co-expression matrix computed and CC.dat written
    IterationDone,      // joint iteration `iteration` (of at most `iterationLimit`) finished
    ResultsWritten,     // the result set is in place in the output folder
  };
  Stage stage = Stage::DatasetDecomposed;
  int dataset = 0;
  int datasetCount = 0;
  int iteration = 0;
  int iterationLimit = 0;
  double objective = 0.0;  // the joint objective after `iteration` (IterationDone only)
  // IterationDone only: the estimated wall time of the iterations still to come (the mean time of
  // an iteration so far times their likely number, from how fast the objective settles; until two
  // iterations have shown that, the number the iteration limit still allows), and that number.
  // Both are 0 after the last iteration.
  double secondsLeft = 0.0;
  int iterationsLeft = 0;
  bool leftIsBound = false;  // the figures are what the iteration limit allows, not an estimate
};

// The stage a run is in and how far it has come in it, reported when the stage starts and as it
// goes on, so that a long stage (the co-expression scores of thousands of genes, a pass of tens of
// thousands of programmes, the writing of files of hundreds of MB) never looks frozen.
struct StageProgress {
  enum class Stage {
    Reading,        // reading dataset block `done` + 1 of `total` (the header before the first)
    Decomposition,  // decomposing dataset block `done` + 1 of `total`
    Coexpression,   // `done` of `total` gene pairs scored (the kernel mutual information)
    Programmes,     // the row programmes of iteration `iteration` start: `total` of them
                    // (RunObserver::onProgrammeSolved follows each)
    Consensus,      // iteration `iteration`: consensus update and objective
    FinalFigures,   // the final network logged, its links counted, the confidence figures
    Writing,        // `done` of `total` result files written, `file` under way
  };
  Stage stage = Stage::Reading;
  long long done = 0;
  long long total = 0;
  int iteration = 0;
  const char* file = "";  // Writing only: the file under way (a name of static storage)
  // The stage's estimate of the seconds it still needs (its mean time per unit so far times the
  // units left); negative until a unit is done or when it cannot tell.
  double secondsLeft = -1.0;
};

// The final network of a successful joint stage, shown to the observer before the result files
// are written. Every span is valid only during the onResults call; an observer copies what it
// keeps.
struct RunResultsView {
  int geneCount = 0;      // G
  int variableCount = 0;  // N = G + P
  // N names, each blank-padded to the data file's name width: the genes, then the input rows.
  std::span<const std::string> names;
  // The same N variables by their full names, as every table output writes them: those of the
  // data file's names table (any length, UTF-8), or without a table `names` without padding.
  std::span<const std::string> fullNames;
  // N x N, column-major, entry (i, j) at [(j - 1) * N + (i - 1)]: the strength of the link from
  // variable j to variable i.
  std::span<const double> finalNetwork;
  // N x N, same layout: per link, the square root of sum over k of R_k (Jc - J_k)^2 / K, how far
  // the datasets still disagree with the consensus for that link.
  std::span<const double> linkDeviation;
  // K matrices, same layout: each dataset's own network J_k at the end of the joint stage, entry
  // k - 1 belonging to the data file's k-th dataset block.
  std::span<const std::span<const double>> datasetNetworks;
  // N x N, same layout: the co-expression matrix after pruning, as CC.dat holds it (0.0 rules a
  // link out).
  std::span<const double> coexpression;
};

// Receives a run's progress and may ask it to stop.
//
// Threads: onProgress and onResults are called on the thread that called runInference;
// onProgrammeSolved comes from whichever worker thread solved the programme. Calls never overlap
// (the workers' reports are serialised) and the `solved` counts of one pass arrive in increasing
// order. cancelRequested is asked from the calling thread and from the workers,
// possibly at the same time, so it must be thread-safe (an atomic flag). An implementation must
// return quickly and must not call back into the run.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void onProgress(const RunProgress& progress) = 0;

  // The stage under way and how far it has come (StageProgress). Called on the thread that called
  // runInference, except during the co-expression scores, when it comes from the workers
  // (serialised, like onProgrammeSolved).
  virtual void onStage(const StageProgress& /*progress*/) {}

  // One programme of the joint iteration under way (the one after the last IterationDone) has
  // been solved: `solved` of the pass's `count` programmes are done.
  virtual void onProgrammeSolved(int /*solved*/, int /*count*/) {}

  // With RunSettings::stability: `done` of the `count` leave-one-out runs have finished (the run
  // without time course `done` last; 0 when they start, once the main run's results are written),
  // and the seconds the others will take, estimated from the mean time of those done (-1 before
  // the first is done). Called on the thread that called runInference.
  virtual void onLeaveOneOutProgress(int /*done*/, int /*count*/, double /*secondsLeft*/) {}

  // Called once, right after the final network and the per-link deviations are known.
  virtual void onResults(const RunResultsView& /*results*/) {}

  // True once the run should stop. Once true it must stay true. The run checks it between stages,
  // between joint iterations, before each programme and, in the co-expression stage, before each
  // row of the correlations and each pair of the mutual information; a stopped run ends with
  // StatusKind::Cancelled, writes no result file it has not written yet and leaves the
  // programmes' pass that saw it without effect.
  virtual bool cancelRequested() const { return false; }
};

// Whether `observer` (may be null) asks the run to stop.
inline bool cancelRequested(const RunObserver* observer) {
  return observer != nullptr && observer->cancelRequested();
}

}  // namespace kintrace
