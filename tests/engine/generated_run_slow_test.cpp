// Generated linear dynamics of 250 genes, where the tableau solver alone fails on some programmes
// from the first pass on: the first iterations are watched (a whole run takes tens of minutes on
// two cores), then the run is stopped. Labelled slow.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "engine/run_inference.h"
#include "test_support/linear_dynamics_file.h"
#include "sound_run_checks.h"

namespace kintrace {
namespace {

struct WatchedCase {
  const char* name;
  testing::LinearDynamicsShape shape;
  std::size_t iterations;  // watched before the run is stopped
};

void PrintTo(const WatchedCase& c, std::ostream* out) { *out << c.name; }

class LargeGeneratedRun : public ::testing::TestWithParam<WatchedCase> {};

TEST_P(LargeGeneratedRun, FirstIterationsAreSound) {
  const WatchedCase& c = GetParam();
  const testing::ScratchFolder scratch;
  const std::filesystem::path& folder = scratch.path();
  const std::filesystem::path data = folder / "generated.dat";
  testing::writeLinearDynamicsFile(data, c.shape);

  testing::ObjectiveRecorder objectives;
  objectives.stopAfter = c.iterations;
  RunSettings settings;
  settings.outputDirectory = folder;
  settings.threadCount = 2;
  settings.observer = &objectives;
  const RunOutcome outcome = runInference(data.string(), InferenceParameters{}, settings);
  // Either stopped after the watched iterations, or settled before them.
  if (!outcome.ok()) {
    ASSERT_EQ(outcome.status.kind(), StatusKind::Cancelled) << outcome.status.message();
    ASSERT_EQ(objectives.objectives.size(), c.iterations);
    testing::expectSoundSolverRecords(folder / "Kentrace.failed.log");
  } else {
    testing::expectSoundResultFiles(folder, c.shape.genes + 1);
  }
  testing::expectObjectiveNeverRises(objectives.objectives);
  std::filesystem::remove_all(folder);
}

const WatchedCase watchedCases[] = {
    {"N250K2", {.genes = 249, .courses = 2, .seed = 25002}, 4},
    {"N250K5", {.genes = 249, .courses = 5, .seed = 25005}, 3},
};

INSTANTIATE_TEST_SUITE_P(Sizes, LargeGeneratedRun, ::testing::ValuesIn(watchedCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace kintrace
