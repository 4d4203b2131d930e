// The row-space form on the public 100-gene data sets (read in place at run time) and on generated
// files. Labelled slow.
//  - The first two passes of each file, and the first pass of generated files of 20 to 250 genes,
//    captured from a real run, solved in both forms on the same decomposition: the same optimum,
//    the same kept rows, optimal rows (both_forms.h).
//  - Whole runs in both forms, each on its own decomposition: the objective never rises from the
//    second iteration on, the loop converges, and the final objectives agree as closely as the
//    run's sensitivity to rounding lets them. How many links differ, and by how much, is printed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "both_forms.h"
#include "shared_data_files.h"
#include "engine/pass_solver.h"
#include "engine/run_inference.h"
#include "test_support/linear_dynamics_file.h"
#include "sound_run_checks.h"

namespace kintrace {
namespace {

std::filesystem::path sharedFile(const std::string& name) {
  return std::filesystem::path(KINTRACE_SHARED_DATA_DIR) / name;
}

// Solves the passes before pass `capturedPass` as the run would, keeps a copy of the state that
// pass is handed, then asks the run to stop.
class PassCapture final : public PassSolver, public RunObserver {
 public:
  explicit PassCapture(int capturedPass) : capturedPass_(capturedPass) {}
  void solvePass(JointState& state, std::span<PassProgramme> programmes,
                 const PassContext& context) override {
    if (++passes_ < capturedPass_) {
      solveProgrammesOnThreads(state, programmes, context.threadCount, nullptr, nullptr);
      return;
    }
    captured = state;
    done_ = true;
  }
  void onProgress(const RunProgress& /*progress*/) override {}
  bool cancelRequested() const override { return done_; }

  JointState captured;

 private:
  int capturedPass_;
  int passes_ = 0;
  bool done_ = false;
};

// The state that pass `pass` of a tableau-form run on `data` is handed.
void captureTableauPass(const std::filesystem::path& data, const InferenceParameters& parameters,
                        int pass, JointState& captured) {
  const testing::ScratchFolder scratch;
  PassCapture capture(pass);
  RunSettings settings;
  settings.outputDirectory = scratch.path();
  settings.threadCount = 2;
  settings.observer = &capture;
  settings.passSolver = &capture;
  settings.solver = SolverChoice::tableau;
  const RunOutcome outcome = runInference(data.string(), parameters, settings);
  ASSERT_EQ(outcome.status.kind(), StatusKind::Cancelled) << outcome.status.message();
  ASSERT_GT(capture.captured.datasetCount, 0);
  captured = std::move(capture.captured);
}

void printComparison(const std::string& name, int pass, const testing::FormComparison& seen) {
  std::cout << name << ", pass " << pass << ": " << seen.compared << " programmes, " << seen.kept
            << " rows kept in both, " << seen.keptByTableauOnly
            << " kept by the tableau form only, " << seen.differentRows
            << " with two different optimal rows (largest difference of a link "
            << seen.largestDifference << ")\n";
}

class PublicFile : public ::testing::TestWithParam<std::string> {};

// Pass 1 starts from the particular networks and the mean consensus; by pass 2 the consensus is a
// weighted median, equal to some dataset's link, and programmes may have several optimal rows.
TEST_P(PublicFile, FirstTwoPassesHaveTheSameProgrammesInBothForms) {
  const std::filesystem::path data = sharedFile(GetParam());
  if (!std::filesystem::exists(data)) GTEST_SKIP() << data << " is not present";
  for (const int pass : {1, 2}) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    JointState captured;
    captureTableauPass(data, InferenceParameters{}, pass, captured);
    testing::FormComparison seen;
    testing::compareBothForms(captured, 0, seen);
    printComparison(GetParam(), pass, seen);
  }
}

// Generated time courses of 50 to 250 genes; a co-expression threshold of 0.9 rules out enough
// links that some rows have no feasible point.
struct GeneratedPassCase {
  const char* name;
  testing::LinearDynamicsShape shape;
  double coexpressionThreshold;
  bool keptRows = false;  // the pass has rows without a feasible point
};

void PrintTo(const GeneratedPassCase& c, std::ostream* out) { *out << c.name; }

class GeneratedFile : public ::testing::TestWithParam<GeneratedPassCase> {};

TEST_P(GeneratedFile, FirstPassHasTheSameProgrammesInBothForms) {
  const GeneratedPassCase& c = GetParam();
  const testing::ScratchFolder scratch;
  const std::filesystem::path data = scratch.path() / "generated.dat";
  testing::writeLinearDynamicsFile(data, c.shape);
  InferenceParameters parameters;
  parameters.coexpressionThreshold = c.coexpressionThreshold;
  JointState captured;
  captureTableauPass(data, parameters, 1, captured);
  testing::FormComparison seen;
  testing::compareBothForms(captured, 0, seen);
  printComparison(c.name, 1, seen);
  if (c.keptRows) {
    EXPECT_GT(seen.kept, 0);
  }
}

const GeneratedPassCase generatedPassCases[] = {
    {"N10K3Infeasible", {.genes = 9, .courses = 3, .pointsPerCourse = 7, .seed = 36}, 0.9, true},
    {"N20K3Pruned", {.genes = 19, .courses = 3, .seed = 2003}, 0.9},
    {"N50K3Pruned", {.genes = 49, .courses = 3, .seed = 5003}, 0.9},
    {"N100K5", {.genes = 99, .courses = 5, .seed = 10005}, 0.3},
    {"N250K2", {.genes = 249, .courses = 2, .seed = 25002}, 0.3},
};

INSTANTIATE_TEST_SUITE_P(Sizes, GeneratedFile, ::testing::ValuesIn(generatedPassCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The final network of a run folder, from GRN.tsv in full precision.
std::vector<double> finalNetwork(const std::filesystem::path& folder) {
  std::vector<double> values;
  const std::vector<std::string> lines = testing::fileLines(folder / "GRN.tsv");
  for (std::size_t row = 1; row < lines.size(); ++row) {
    std::istringstream cells(lines[row]);
    std::string cell;
    std::getline(cells, cell, '\t');
    while (std::getline(cells, cell, '\t')) values.push_back(std::strtod(cell.c_str(), nullptr));
  }
  return values;
}

TEST_P(PublicFile, WholeRunsSettleAndEndAtTheSameObjective) {
  const std::filesystem::path data = sharedFile(GetParam());
  if (!std::filesystem::exists(data)) GTEST_SKIP() << data << " is not present";
  const testing::ScratchFolder scratch;
  struct Ran {
    RunOutcome outcome;
    std::vector<double> network;
  };
  std::vector<Ran> runs;
  for (const SolverChoice solver : {SolverChoice::tableau, SolverChoice::rowSpace}) {
    SCOPED_TRACE(std::string(solverChoiceName(solver)));
    const std::filesystem::path folder = scratch.path() / std::string(solverChoiceName(solver));
    std::filesystem::create_directory(folder);
    testing::ObjectiveRecorder objectives;
    RunSettings settings;
    settings.outputDirectory = folder;
    settings.threadCount = 2;
    settings.observer = &objectives;
    settings.solver = solver;
    const RunOutcome outcome = runInference(data.string(), InferenceParameters{}, settings);
    ASSERT_TRUE(outcome.ok()) << outcome.status.message();
    EXPECT_EQ(outcome.summary.solver, solver == SolverChoice::tableau ? ProgrammeForm::tableau
                                                              : ProgrammeForm::rowSpace);
    EXPECT_LT(outcome.summary.iterations, iterationLimit) << "the joint loop did not settle";
    testing::expectObjectiveNeverRises(objectives.objectives);
    testing::expectSoundResultFiles(folder, outcome.summary.geneCount + outcome.summary.inputCount);
    runs.push_back({outcome, finalNetwork(folder)});
  }
  const double tableau = runs[0].outcome.summary.finalObjective;
  const double rowSpace = runs[1].outcome.summary.finalObjective;
  const double relative = std::fabs(rowSpace - tableau) / std::fabs(tableau);
  int differing = 0;
  double largest = 0.0;
  ASSERT_EQ(runs[0].network.size(), runs[1].network.size());
  for (std::size_t e = 0; e < runs[0].network.size(); ++e) {
    const double difference = std::fabs(runs[0].network[e] - runs[1].network[e]);
    if (difference > 1e-9 * (1.0 + std::fabs(runs[0].network[e]))) ++differing;
    largest = std::max(largest, difference);
  }
  std::cout << GetParam() << ": final objective tableau " << tableau << " (" 
            << runs[0].outcome.summary.iterations << " iterations), row-space " << rowSpace << " ("
            << runs[1].outcome.summary.iterations << " iterations), relative difference " << relative
            << "; " << differing << " of " << runs[0].network.size()
            << " final links differ, by at most " << largest << "\n";
  // Not 1e-6: the run's end is not that well determined by its data. Changing every J_k(i, j)
  // by at most half a part in 1e15 (a few units in the last place) before the second pass moves
  // the tableau form's own final objective by up to 1.5e-3 relative on these files
  // (bench/rounding_sensitivity.cpp), and the two forms round differently from their first
  // decomposition on. The forms' final objectives differ by 1.9e-4 to 2.7e-3; a programme or
  // pass that went wrong moves them by far more.
  EXPECT_LE(relative, 5e-3);
}

INSTANTIATE_TEST_SUITE_P(Files, PublicFile, ::testing::ValuesIn(testing::hundredGeneFiles()),
                         testing::DataFileTestName());

}  // namespace
}  // namespace kintrace
