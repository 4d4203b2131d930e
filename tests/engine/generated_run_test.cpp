// Whole runs on generated linear dynamics of 50 and 100 genes (250 in the slow suite), and in the
// row-space form of 100 to 500: the results are sound at sizes where the tableau solver alone is
// known to fail on some programmes.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "engine/run_inference.h"
#include "test_support/linear_dynamics_file.h"
#include "sound_run_checks.h"

namespace kintrace {
namespace {

struct GeneratedCase {
  const char* name;
  testing::LinearDynamicsShape shape;
  SolverChoice solver = SolverChoice::automatic;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type.
void PrintTo(const GeneratedCase& c, std::ostream* out) { *out << c.name; }


void runGenerated(const GeneratedCase& c) {
  const testing::ScratchFolder scratch;
  const std::filesystem::path& folder = scratch.path();
  const std::filesystem::path data = folder / "generated.dat";
  testing::writeLinearDynamicsFile(data, c.shape);

  testing::ObjectiveRecorder objectives;
  RunSettings settings;
  settings.outputDirectory = folder;
  settings.threadCount = 2;
  settings.observer = &objectives;
  settings.solver = c.solver;
  const RunOutcome outcome = runInference(data.string(), InferenceParameters{}, settings);
  ASSERT_TRUE(outcome.ok()) << outcome.status.message();
  EXPECT_EQ(outcome.summary.geneCount, c.shape.genes);
  // auto takes the tableau wherever every programme fits, as it does up to 250 variables.
  EXPECT_EQ(outcome.summary.solver, c.solver == SolverChoice::rowSpace || c.shape.genes + 1 > 260
                                ? ProgrammeForm::rowSpace
                                : ProgrammeForm::tableau);
  EXPECT_LT(outcome.summary.iterations, 100) << "the joint loop ran into its iteration limit";
  testing::expectObjectiveNeverRises(objectives.objectives);
  testing::expectSoundResultFiles(folder, c.shape.genes + 1);
  std::filesystem::remove_all(folder);
}

class GeneratedRun : public ::testing::TestWithParam<GeneratedCase> {};

TEST_P(GeneratedRun, ResultsAreSound) { runGenerated(GetParam()); }

const GeneratedCase generatedCases[] = {
    {"N50K2", {.genes = 49, .courses = 2, .seed = 5002}},
    {"N50K5", {.genes = 49, .courses = 5, .seed = 5005}},
    {"N100K2", {.genes = 99, .courses = 2, .seed = 10002}},
    {"N100K5", {.genes = 99, .courses = 5, .seed = 10005}},
    // The row-space form, chosen or taken by auto where the tableau's programmes would pass 1000
    // variables (N = 500 with 15 points a course: Z >= 486).
    {"N100K5RowSpace", {.genes = 99, .courses = 5, .seed = 10005}, SolverChoice::rowSpace},
    {"N250K5RowSpace", {.genes = 249, .courses = 5, .seed = 25005}, SolverChoice::rowSpace},
    {"N500K5Auto", {.genes = 499, .courses = 5, .seed = 50005}},
};

INSTANTIATE_TEST_SUITE_P(Sizes, GeneratedRun, ::testing::ValuesIn(generatedCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace kintrace
