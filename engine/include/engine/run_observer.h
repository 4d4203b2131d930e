#pragma once

namespace kintrace {

// One step of a run's progress.
struct RunProgress {
  enum class Stage {
    DatasetDecomposed,  // dataset `dataset` of `datasetCount` read and decomposed
    CoexpressionDone,   // co-expression matrix computed and CC.dat written
    IterationDone,      // joint iteration `iteration` (of at most `iterationLimit`) finished
    ResultsWritten,     // GRN.dat and GRN.dot written
  };
  Stage stage = Stage::DatasetDecomposed;
  int dataset = 0;
  int datasetCount = 0;
  int iteration = 0;
  int iterationLimit = 0;
  double objective = 0.0;  // the joint objective after `iteration` (IterationDone only)
};

// Receives a run's progress. Called on the thread that runs the inference, in run order; an
// implementation must return quickly and must not call back into the run.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void onProgress(const RunProgress& progress) = 0;
};

}  // namespace kintrace
