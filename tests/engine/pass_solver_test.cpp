// A run whose passes are solved by a caller's PassSolver: the solver sees every programme of each
// pass in log order, and whatever order it solves them in the files are those of the default
// threaded solving; a solver that fails ends the run without replacing the earlier results.
#include "engine/pass_solver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "test_support/data_file_text.h"
#include "engine/run_inference.h"
#include "output/file_formats.h"
#include "test_support/linear_dynamics_file.h"

namespace kintrace {
namespace {

using testing::readWholeFile;
using testing::ScratchFolder;


// Solves each pass one programme at a time from the last to the first, and records which
// programmes each pass was given.
class ReverseOrderSolver final : public PassSolver {
 public:
  void solvePass(JointState& run, std::span<PassProgramme> programmes,
                 const PassContext& /*context*/) override {
    std::vector<std::pair<int, int>> given;
    for (const PassProgramme& p : programmes) given.emplace_back(p.k, p.i);
    passes.push_back(std::move(given));
    RowProgrammeSolver solver;
    for (auto p = programmes.rbegin(); p != programmes.rend(); ++p) {
      p->result = solver.solve(run, p->k, p->i, nullptr);
    }
  }
  std::vector<std::vector<std::pair<int, int>>> passes;
};

// Solves the first pass and fails in the second, as a solver that loses a peer does.
class FailingSecondPassSolver final : public PassSolver {
 public:
  void solvePass(JointState& run, std::span<PassProgramme> programmes,
                 const PassContext& context) override {
    if (++calls == 2) throw std::runtime_error("peer lost");
    solveProgrammesOnThreads(run, programmes, context.threadCount, nullptr, nullptr);
  }
  int calls = 0;
};

RunOutcome runWith(const std::filesystem::path& data, const std::filesystem::path& folder,
                   PassSolver* solver, int threads) {
  RunSettings settings;
  settings.outputDirectory = folder;
  settings.threadCount = threads;
  settings.passSolver = solver;
  return runInference(data.string(), InferenceParameters{}, settings);
}

struct SolverCase {
  const char* name;
  testing::LinearDynamicsShape shape;
  int datasetsWithNullSpace;  // each gives N programmes per pass
};

void PrintTo(const SolverCase& c, std::ostream* out) { *out << c.name; }

class PassSolverRun : public ::testing::TestWithParam<SolverCase> {};

TEST_P(PassSolverRun, AnyOrderGivesTheFilesOfTheThreadedPass) {
  const SolverCase& c = GetParam();
  ScratchFolder threaded;
  ScratchFolder custom;
  const std::filesystem::path data = threaded.path() / "generated.dat";
  testing::writeLinearDynamicsFile(data, c.shape);

  const RunOutcome reference = runWith(data, threaded.path(), nullptr, 2);
  ASSERT_TRUE(reference.ok()) << reference.status.message();
  ReverseOrderSolver solver;
  const RunOutcome outcome = runWith(data, custom.path(), &solver, 1);
  ASSERT_TRUE(outcome.ok()) << outcome.status.message();

  const int n = c.shape.genes + 1;
  ASSERT_EQ(static_cast<int>(solver.passes.size()), outcome.summary.iterations);
  std::vector<std::pair<int, int>> logOrder;
  for (int k = 1; k <= c.datasetsWithNullSpace; ++k) {
    for (int i = 1; i <= n; ++i) logOrder.emplace_back(k, i);
  }
  for (const auto& pass : solver.passes) EXPECT_EQ(pass, logOrder);
  for (const char* name : resultFileNames) {
    EXPECT_EQ(readWholeFile(custom.path() / name), readWholeFile(threaded.path() / name)) << name;
  }
}

// Few points per course against many genes: every dataset has a null space.
const SolverCase solverCases[] = {
    {"N9K2", {.genes = 8, .courses = 2, .pointsPerCourse = 5, .seed = 902}, 2},
    {"N21K3", {.genes = 20, .courses = 3, .pointsPerCourse = 6, .seed = 2103}, 3},
};

INSTANTIATE_TEST_SUITE_P(Shapes, PassSolverRun, ::testing::ValuesIn(solverCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(PassSolverFailure, KeepsTheEarlierResults) {
  ScratchFolder folder;
  const std::filesystem::path data = folder.path() / "generated.dat";
  testing::writeLinearDynamicsFile(data,
                                   {.genes = 8, .courses = 2, .pointsPerCourse = 5, .seed = 7});
  ASSERT_TRUE(runWith(data, folder.path(), nullptr, 1).ok());
  std::vector<std::string> before;
  for (const char* name : resultFileNames) before.push_back(readWholeFile(folder.path() / name));

  FailingSecondPassSolver solver;
  const RunOutcome outcome = runWith(data, folder.path(), &solver, 1);
  EXPECT_EQ(outcome.status.kind(), StatusKind::Unexpected);
  EXPECT_NE(outcome.status.message().find("peer lost"), std::string::npos)
      << outcome.status.message();
  EXPECT_EQ(solver.calls, 2);
  for (std::size_t f = 0; f < before.size(); ++f) {
    EXPECT_EQ(readWholeFile(folder.path() / resultFileNames[f]), before[f]) << resultFileNames[f];
  }
}

}  // namespace
}  // namespace kintrace
