#pragma once

// The figures of one run, filled in by the run as it goes and read by everything that describes
// it: the run record (run.json), the command line's summary, the window's results summary,
// Python's and R's result objects. A figure added here is one the run fills in once and each of
// them may show.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/joint_state.h"
#include "output/run_record_file.h"
#include "output/sha256.h"

namespace kintrace {

struct RunSummary {
  // The data file as read: its header's declared K0 and M, the K dataset blocks read (each with
  // its points, null-space dimension and marker line), G genes and P inputs, and whether the
  // experiments read are not the header's M.
  int declaredDatasetCount = 0;     // K0
  int declaredExperimentCount = 0;  // M
  int datasetCount = 0;             // K
  int geneCount = 0;                // G
  int inputCount = 0;               // P
  std::vector<RecordedTimeCourse> courses;
  bool experimentCountMismatch = false;
  // The N variables by their full names (those of a names table beside the data file, or the
  // header's names), and that table with its digest when there was one.
  std::vector<std::string> variableNames;
  std::optional<std::filesystem::path> namesTablePath;
  std::optional<FileDigest> namesTable;
  std::string dataFileSha256;  // of the bytes the run read, once its set is in place

  // The joint stage: the form every programme was solved in, the iterations run with the
  // objective before the first and after each, and the row programmes solved, those the tableau
  // solver did not settle and GLPK solved again (summed over the passes) and, of these, those
  // without a feasible point, whose row was kept.
  ProgrammeForm solver = ProgrammeForm::tableau;
  int iterations = 0;
  double initialObjective = 0.0;
  std::vector<double> objectives;
  double finalObjective = 0.0;
  int programmesSolved = 0;
  int resolvedProgrammes = 0;
  int keptRows = 0;

  int threads = 0;  // the worker threads the run's stages used

  // The results: the links of the gene block that reach the link threshold, each stage's wall
  // time, the leave-one-out runs behind GRN.stability.tsv (0 when it was not written) and, when a
  // run asked for stability wrote none, why and what stands in the folder.
  int linkCount = 0;
  std::vector<RecordedStage> stages;
  int leaveOneOutRuns = 0;
  std::string stabilityNote;

  int variableCount() const { return geneCount + inputCount; }  // N
  // The run's time: the sum of its stages' wall times, in their order.
  double stageSeconds() const {
    double sum = 0.0;
    for (const RecordedStage& stage : stages) sum += stage.seconds;
    return sum;
  }
};

}  // namespace kintrace
