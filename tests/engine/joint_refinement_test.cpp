// The consensus pieces of the joint loop: the weighted L1 minimiser, the sort of the points, the
// objective and the consensus update, and the loop itself on a single dataset.
#include "engine/joint_refinement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/joint_programme.h"
#include "engine/run_observer.h"
#include "output/run_log.h"

namespace kintrace {
namespace {

struct MinimizerCase {
  const char* name;
  std::vector<double> points;  // ascending
  std::vector<double> weights;
  double x;
  double value;
};

// Each expected minimiser and minimum is worked out by hand from f(x) = sum w_i |x - a_i|.
const MinimizerCase minimizerCases[] = {
    // Zero point of weight 0 (Lambda = 0): f(1) = 0.2*3 + 0.3*3 = 1.5 is the minimum.
    {"LambdaZero", {-2.0, 0.0, 1.0, 4.0}, {0.2, 0.0, 0.5, 0.3}, 1.0, 1.5},
    // Two datasets of equal weight, 1.0 and 3.0: every x in [1, 3] gives 1.0; the smallest wins.
    {"TwoEqualWeightsTakeSmallest", {0.0, 1.0, 3.0}, {0.0, 0.5, 0.5}, 1.0, 1.0},
    // Negative zero-point weight: f = 0.5|x+1| - 0.5|x| + 0.5|x-3| is smallest (0.5) at x = 3.
    {"NegativeWeight", {-1.0, 0.0, 3.0}, {0.5, -0.5, 0.5}, 3.0, 0.5},
    // f = -|x| + |x-1| + |x-2| falls to -1 at x = 2 and rises after.
    {"NegativeWeightNotConvex", {0.0, 1.0, 2.0}, {-1.0, 1.0, 1.0}, 2.0, -1.0},
    // All points of positive weight equal: the result is that value.
    {"AllEqual", {2.0, 2.0, 2.0}, {0.25, 0.25, 0.5}, 2.0, 0.0},
    {"EqualWithZeroPoint", {0.0, 2.0, 2.0}, {0.0, 0.5, 0.5}, 2.0, 0.0},
    // Heavy zero point (Lambda large) pulls the consensus to 0.
    {"HeavyZeroPoint", {-1.0, 0.0, 2.0}, {0.5, 2.0, 0.5}, 0.0, 1.5},
    // A single point.
    {"SinglePoint", {-0.75}, {1.0}, -0.75, 0.0},
};

class WeightedL1MinimizerTest : public ::testing::TestWithParam<MinimizerCase> {};

TEST_P(WeightedL1MinimizerTest, FindsHandComputedMinimum) {
  const MinimizerCase& c = GetParam();
  const L1Minimum result = weightedL1Minimizer(c.points, c.weights);
  EXPECT_DOUBLE_EQ(result.x, c.x);
  EXPECT_NEAR(result.value, c.value, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Cases, WeightedL1MinimizerTest, ::testing::ValuesIn(minimizerCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(SortPointsWithWeights, ZeroPointEndsBeforeADatasetValueOfZero) {
  // Datasets 1 and 2 hold 0.0 and -1.0, the zero point comes last.
  std::vector<double> points{0.0, -1.0, 0.0};
  std::vector<double> weights{0.6, 0.4, 9.0};
  sortPointsWithWeights(points, weights);
  EXPECT_EQ(points, (std::vector<double>{-1.0, 0.0, 0.0}));
  // The first of the equal largest (dataset 1) went to the back, so the zero point precedes it.
  EXPECT_EQ(weights, (std::vector<double>{0.4, 9.0, 0.6}));
}

TEST(SortPointsWithWeights, SortsAscendingKeepingPairs) {
  std::vector<double> points{3.0, -2.0, 5.0, 0.5, 0.0};
  std::vector<double> weights{30.0, -20.0, 50.0, 5.0, 0.0};
  sortPointsWithWeights(points, weights);
  EXPECT_EQ(points, (std::vector<double>{-2.0, 0.0, 0.5, 3.0, 5.0}));
  EXPECT_EQ(weights, (std::vector<double>{-20.0, 0.0, 5.0, 30.0, 50.0}));
}

Matrix filled(int n, std::vector<double> columnMajor) {
  Matrix m(n, n);
  for (std::size_t e = 0; e < columnMajor.size(); ++e) m.data()[e] = columnMajor[e];
  return m;
}

TEST(JointObjective, MatchesHandSum) {
  // N = 2, K = 2, R = (0.25, 0.75), Lambda = 0.5.
  const std::vector<Matrix> networks{filled(2, {1, 0, 0, 2}), filled(2, {0, 0, 4, 2})};
  const Matrix consensus = filled(2, {1, 0, 2, 2});
  const std::vector<double> weights{0.25, 0.75};
  // |Jc - J_1| = (0,0,2,0), |Jc - J_2| = (1,0,2,0), |Jc| summed = 5, counted once per dataset.
  const double expected = (0.25 * 2 + 0.75 * 3 + 2 * 0.5 * 5) / 8.0;
  EXPECT_NEAR(jointObjective(networks, consensus, weights, 0.5), expected, 1e-15);
}

TEST(UpdateConsensus, SetsEachEntryToItsSmallestWeightedMedian) {
  // Dyadic values and weights keep every sum exact, so ties are real ties.
  const std::vector<Matrix> networks{filled(2, {1, -1, 0, 5}), filled(2, {3, -2, 0, 4}),
                                     filled(2, {2, 4, -1, 6})};
  const std::vector<double> weights{0.25, 0.25, 0.5};
  // The columns go to different workers; every thread count must give the same entries.
  for (int threads : {1, 2, 3}) {
    SCOPED_TRACE(threads);
    Matrix consensus(2, 2);
    updateConsensus(networks, weights, 0.0, consensus, threads);
    // (1,1): 1, 3, 2 -> 2 is the only minimiser (f = 0.5).
    EXPECT_EQ(consensus(1, 1), 2.0);
    // (2,1): -1, -2, 4 -> f = 2.75 on all of [-1, 4]; the smallest is taken.
    EXPECT_EQ(consensus(2, 1), -1.0);
    // (1,2): 0, 0, -1 with the zero point -> f = 0.5 on [-1, 0].
    EXPECT_EQ(consensus(1, 2), -1.0);
    // (2,2): 5, 4, 6 -> f = 0.75 on [5, 6].
    EXPECT_EQ(consensus(2, 2), 5.0);
    // A zero point of weight K * Lambda = 3 outweighs all datasets: every entry becomes 0.
    updateConsensus(networks, weights, 1.0, consensus, threads);
    for (double value : consensus.values()) EXPECT_EQ(value, 0.0);
  }
}

std::vector<std::string> lines(const std::string& bytes) {
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) break;
    result.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return result;
}

TEST(RunJointRefinement, SingleDatasetRunsOnePassAndReportsTheRefinedNetwork) {
  // N = 2, one dataset whose null space is the second coordinate (V = I, Z = 1): each row may move
  // its link to variable 1 freely. The consensus starts as J0, so every programme keeps J0 where
  // the co-expression allows it and forces link (2, 1) to zero.
  JointState run;
  run.geneCount = 2;
  run.variableCount = 2;
  run.datasetCount = 1;
  run.nullSpaceDims = {1};
  const std::vector<double> weights = {1.0};
  run.priorLinks = Matrix(2, 2);
  run.datasetNetworks = {filled(2, {0.5, 0.25, -1.0, 2.0})};
  Matrix v(2, 2);
  v(1, 1) = 1.0;
  v(2, 2) = 1.0;
  run.rightSingularVectors = {v};
  run.coexpressionMatrix = filled(2, {1, 0, 1, 1});

  std::string bytes;
  RunLog log;
  log.openInMemory(bytes);
  RunContext context{.log = log, .outputDirectory = ".", .threadCount = 1};
  JointResult result;
  ASSERT_TRUE(runJointRefinement(run, weights, InferenceParameters{}, context, result).ok());
  ASSERT_TRUE(log.close().ok);

  EXPECT_EQ(result.iterationsRun, 1);
  EXPECT_NEAR(result.finalNetwork(2, 1), 0.0, 1e-12);
  EXPECT_DOUBLE_EQ(result.finalNetwork(1, 1), 0.5);
  EXPECT_DOUBLE_EQ(result.finalNetwork(1, 2), -1.0);
  EXPECT_DOUBLE_EQ(result.finalNetwork(2, 2), 2.0);
  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= 2; ++i) {
      EXPECT_EQ(result.finalNetwork(i, j), result.datasetNetworks[0](i, j));
    }
  // The consensus is not updated for a single dataset: it is still J0.
  EXPECT_DOUBLE_EQ(result.consensusNetwork(2, 1), 0.25);

  const std::vector<std::string> records = lines(bytes);
  ASSERT_EQ(records.size(), 7u);
  EXPECT_EQ(records[0], " " + std::string(35, '*'));
  EXPECT_EQ(records[1].rfind("The initial value of object funciton is ", 0), 0u);
  EXPECT_EQ(records[3], "The Iteration number is    1");
  EXPECT_EQ(records[5].rfind("Return values of the LP solver    0", 0), 0u);
  EXPECT_EQ(records[6].rfind("Return values of the LP solver    0", 0), 0u);
  EXPECT_EQ(bytes.find("The values of object funciton is"), std::string::npos);
}


class RecordingObserver : public RunObserver {
 public:
  void onProgress(const RunProgress& progress) override { reports.push_back(progress); }
  std::vector<RunProgress> reports;
};

TEST(RunJointRefinement, FinalNetworkIsTheConsensusBeforeTheLastUpdate) {
  // N = 1, two datasets without null space holding 1.0 and 3.0 with equal weights, Lambda = 0.
  // Start: Jc = 2, F = (0.5 * 1 + 0.5 * 1) / 2 = 0.5. Iteration 1: the final network takes Jc = 2,
  // the update sets Jc to the smallest median 1.0, F = (0.5 * 0 + 0.5 * 2) / 2 = 0.5 again, so the
  // loop ends after one iteration with final network 2.0 and consensus 1.0.
  JointState run;
  run.geneCount = 1;
  run.variableCount = 1;
  run.datasetCount = 2;
  run.nullSpaceDims = {0, 0};
  const std::vector<double> weights = {0.5, 0.5};
  run.priorLinks = Matrix(1, 1);
  run.coexpressionMatrix = filled(1, {1.0});
  run.datasetNetworks = {filled(1, {1.0}), filled(1, {3.0})};
  run.rightSingularVectors = {filled(1, {1.0}), filled(1, {1.0})};

  std::string bytes;
  RunLog log;
  log.openInMemory(bytes);
  RecordingObserver observer;
  RunContext context{.log = log, .outputDirectory = ".", .threadCount = 2, .observer = &observer};
  JointResult result;
  ASSERT_TRUE(runJointRefinement(run, weights, InferenceParameters{}, context, result).ok());
  ASSERT_TRUE(log.close().ok);

  EXPECT_EQ(result.iterationsRun, 1);
  EXPECT_EQ(result.finalObjective, 0.5);
  EXPECT_EQ(result.finalNetwork(1, 1), 2.0);
  EXPECT_EQ(result.consensusNetwork(1, 1), 1.0);
  const std::vector<std::string> records = lines(bytes);
  ASSERT_EQ(records.size(), 7u);
  EXPECT_EQ(records[6], "The values of object funciton is         0.5000000000        0.5000000000");
  ASSERT_EQ(observer.reports.size(), 1u);
  EXPECT_EQ(observer.reports[0].stage, RunProgress::Stage::IterationDone);
  EXPECT_EQ(observer.reports[0].iteration, 1);
  EXPECT_EQ(observer.reports[0].iterationLimit, 100);
  EXPECT_EQ(observer.reports[0].objective, 0.5);
}

}  // namespace
}  // namespace kintrace
