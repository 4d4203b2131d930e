// Row programmes that the tableau solver does not settle: the solution check, the re-solve with
// GLPK, and rows that have no feasible point.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine/joint_programme.h"
#include "output/run_log.h"
#include "engine/row_programme_resolve.h"
#include "engine/row_solution_check.h"

namespace kintrace {
namespace {

// One dataset, one gene row (i = 1) of N = 4 variables, no prior links; every link free unless
// the test rules it out.
JointState fourVariableRun(const double (&v)[4][4], int nullSpace, const double (&network)[4],
                             const double (&consensus)[4]) {
  const int n = 4;
  JointState run;
  run.geneCount = n;
  run.variableCount = n;
  run.datasetCount = 1;
  run.nullSpaceDims = {nullSpace};
  run.priorLinks = Matrix(n, n);
  run.coexpressionMatrix = Matrix(n, n);
  run.coexpressionMatrix.fill(1.0);
  Matrix vMatrix(n, n);
  for (int j = 1; j <= n; ++j)
    for (int t = 1; t <= n; ++t) vMatrix(j, t) = v[j - 1][t - 1];
  run.rightSingularVectors = {vMatrix};
  Matrix j(n, n);
  Matrix c(n, n);
  for (int column = 1; column <= n; ++column) {
    j(1, column) = network[column - 1];
    c(1, column) = consensus[column - 1];
  }
  run.datasetNetworks = {j};
  run.consensusNetwork = c;
  run.passRows = {Matrix(n, n)};
  return run;
}

const double hadamard[4][4] = {{0.5, 0.5, 0.5, 0.5},
                               {0.5, -0.5, 0.5, -0.5},
                               {0.5, 0.5, -0.5, -0.5},
                               {0.5, -0.5, -0.5, 0.5}};

// Smallest sum over j of |sum_t V(j, t) y_t - b_j| for a null space of two columns, by an
// independent route: an L1 fit of 4 equations in 2 unknowns attains its minimum where two
// residuals vanish, so every pair of equations is solved exactly and the best pair kept.
double smallestResidualSum(const JointState& run, const std::vector<RowConstraint>& rows) {
  const Matrix& v = run.rightSingularVectors[0];
  double best = std::numeric_limits<double>::infinity();
  for (int p = 1; p <= 4; ++p) {
    for (int q = p + 1; q <= 4; ++q) {
      const double det = v(p, 1) * v(q, 2) - v(p, 2) * v(q, 1);
      if (det == 0.0) continue;
      const double bp = rows[p - 1].rhs;
      const double bq = rows[q - 1].rhs;
      const double y1 = (bp * v(q, 2) - v(p, 2) * bq) / det;
      const double y2 = (v(p, 1) * bq - bp * v(q, 1)) / det;
      double sum = 0.0;
      for (int j = 1; j <= 4; ++j) sum += std::fabs(v(j, 1) * y1 + v(j, 2) * y2 - rows[j - 1].rhs);
      best = std::min(best, sum);
    }
  }
  return best;
}

struct BadlyScaledCase {
  const char* name;
  double v[4][4];  // orthonormal columns
  double network[4];
  double consensus[4];
  SimplexOutcome tableauCode;  // what the tableau solver returns on its own
};

void PrintTo(const BadlyScaledCase& c, std::ostream* out) { *out << c.name; }


// Rows of links whose magnitudes span ten or more orders: on these the tableau solver's absolute
// 1e-10 sign tests break down. Every link is free, so a feasible point always exists.
const BadlyScaledCase badlyScaledCases[] = {
    {"ReportedInfeasible",
     {{-0.3693855974962082, 0.87553034340368985, 0.22722251226462184, 0.21300429118198522},
      {0.7015996703369749, 0.11946696521593955, 0.022027139034546391, 0.70213983788921541},
      {-0.30076724446445863, 0.026938284299638696, -0.89654153206284715, 0.324078192389817},
      {-0.52995400517655666, -0.46738484233070948, 0.37960244513505109, 0.59716174124295252}},
     {-0.013965428037912567, -0.00041906728941141456, 0.33486919334913245, 56216.526781604014},
     {-7.8871894499039466e-06, 1.2551628215639425e-05, -0.59514811173721827,
      -0.0016498297614826495},
     SimplexOutcome::infeasible},
    {"GoesRoundInCircles",
     {{-0.78969904210605657, 0.026851165764364769, 0.14064562384326212, 0.59655112629816665},
      {0.23742542503687122, 0.46630910017238852, -0.71598641441466271, 0.46211302190710141},
      {-0.51480895256574133, 0.50457696055793289, -0.25742704541664541, -0.64351002285927061},
      {-0.23447032392395012, -0.72611082409480054, -0.63349315636037529, -0.12834780549716046}},
     {-8.1203159484264112e-15, -5.8281692287180974e-15, -8.3296293028962054e-06,
      48.693669030489701},
     {-1087.8116762021482, 1.5360279580939012e-12, 7817340325.3754807, -0.13330774384549535},
     SimplexOutcome::pivotLimitReached},
};

class BadlyScaledProgramme : public ::testing::TestWithParam<BadlyScaledCase> {};

TEST_P(BadlyScaledProgramme, IsSolvedAgainAndReachesTheTrueOptimum) {
  const BadlyScaledCase& c = GetParam();
  JointState run = fourVariableRun(c.v, 2, c.network, c.consensus);

  // The tableau solver alone does not settle it.
  Tableau tableau;
  const int variables = buildRowProgramme(run, 1, 1, tableau);
  std::vector<int> basic;
  std::vector<int> nonBasic;
  SimplexWorkspace work;
  SimplexOutcome code = SimplexOutcome::optimal;
  simplx(tableau, 4, variables, 0, 0, 4, code, nonBasic, basic, work, nullptr);
  ASSERT_EQ(code, c.tableauCode);

  RowProgrammeWorkspace workspace;
  const RowProgrammeResult result = solveRowProgramme(run, 1, 1, workspace, nullptr);
  EXPECT_EQ(result.outcome, RowProgrammeOutcome::Resolved);
  EXPECT_EQ(result.returnCode, simplexReturnCode(SimplexOutcome::optimal));

  std::vector<RowConstraint> rows;
  describeRowConstraints(run, 1, 1, rows);
  const double expected = smallestResidualSum(run, rows);
  EXPECT_NEAR(-result.objective, expected, 1e-9 * expected);

  // The row read back meets the equalities: its residual sum is the optimum.
  const Matrix& v = run.rightSingularVectors[0];
  const Matrix& y = run.passRows[0];
  double residualSum = 0.0;
  for (int j = 1; j <= 4; ++j) {
    residualSum += std::fabs(v(j, 1) * y(1, 1) + v(j, 2) * y(1, 2) - rows[j - 1].rhs);
  }
  EXPECT_NEAR(residualSum, expected, 1e-9 * expected);
  EXPECT_EQ(y(1, 3), 0.0);
  EXPECT_EQ(y(1, 4), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadlyScaledProgramme, ::testing::ValuesIn(badlyScaledCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(RowProgramme, MoreForcedZerosThanNullSpaceKeepsTheRow) {
  // One null-space column, (1, 1, 1, 1) / 2, and two links ruled out that it cannot both zero:
  // 0.5 y = -0.3 and 0.5 y = +0.4 have no common solution.
  const double network[4] = {0.3, -0.4, 0.2, 0.1};
  const double consensus[4] = {0.0, 0.0, 0.0, 0.0};
  JointState run = fourVariableRun(hadamard, 1, network, consensus);
  run.coexpressionMatrix(1, 1) = 0.0;
  run.coexpressionMatrix(1, 2) = 0.0;
  run.passRows[0](1, 1) = 7.0;  // left over from an earlier pass

  std::vector<RowConstraint> rows;
  describeRowConstraints(run, 1, 1, rows);
  std::vector<double> values;
  EXPECT_EQ(resolveRowProgramme(run, 1, 1, rows, values).status,
            RowResolveResult::Status::NoFeasiblePoint);

  std::string logBytes;
  RunLog log;
  log.openInMemory(logBytes);
  RunContext context{.log = log, .outputDirectory = ".", .threadCount = 1};
  const Matrix before = run.datasetNetworks[0];
  const PassStatistics pass = refineDatasetNetworks(run, context);
  ASSERT_TRUE(log.close().ok);

  // Rows 2..4 are all zero and already at the consensus: the tableau solver settles them.
  EXPECT_EQ(pass.resolvedProgrammes, 1);
  EXPECT_EQ(pass.keptRows, 1);
  for (int t = 1; t <= 4; ++t) EXPECT_EQ(run.passRows[0](1, t), 0.0);
  for (int j = 1; j <= 4; ++j) EXPECT_EQ(run.datasetNetworks[0](1, j), before(1, j));
  EXPECT_EQ(logBytes.substr(0, 35), "Return values of the LP solver   -1");
}

// Numbers GLPK cannot scale are caught before it is called; a coefficient far below the others is
// left out of GLPK's copy and the answer still passes the check against the programme as it is.
// A programme GLPK cannot take keeps its row, with its own outcome, counted among the kept rows.
TEST(RowProgramme, NumbersBeyondGlpkScalingKeepTheRow) {
  const double consensus[4] = {0.0, 0.0, 0.0, 0.0};
  struct Case {
    const char* name;
    double network[4];
    RowResolveResult::Status status;
    RowResolveResult::Fault fault;
  };
  const Case cases[] = {
      {"right-hand side of 1e200", {1e200, 0.1, 0.2, 0.3}, RowResolveResult::Status::Failed,
       RowResolveResult::Fault::BeyondScaling},
      {"infinite right-hand side", {0.1, -INFINITY, 0.2, 0.3}, RowResolveResult::Status::Failed,
       RowResolveResult::Fault::BeyondScaling},
      {"NaN right-hand side", {0.1, 0.2, NAN, 0.3}, RowResolveResult::Status::Failed,
       RowResolveResult::Fault::BeyondScaling},
      {"ordinary numbers", {0.1, 0.2, 0.3, 0.4}, RowResolveResult::Status::Optimal,
       RowResolveResult::Fault::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JointState run = fourVariableRun(hadamard, 2, c.network, consensus);
    std::vector<RowConstraint> rows;
    describeRowConstraints(run, 1, 1, rows);
    std::vector<double> values;
    const RowResolveResult result = resolveRowProgramme(run, 1, 1, rows, values);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.fault, c.fault);
  }

  // A subnormal coefficient beside unit-sized ones: V's first column carries 2^-1074 in row 4.
  double tiny[4][4];
  for (int j = 0; j < 4; ++j)
    for (int t = 0; t < 4; ++t) tiny[j][t] = hadamard[j][t];
  tiny[3][1] = std::numeric_limits<double>::denorm_min();
  tiny[1][1] = 0.0;
  const double network[4] = {0.1, 0.2, 0.3, 0.4};
  JointState run = fourVariableRun(tiny, 2, network, consensus);
  std::vector<RowConstraint> rows;
  describeRowConstraints(run, 1, 1, rows);
  std::vector<double> values;
  const RowResolveResult result = resolveRowProgramme(run, 1, 1, rows, values);
  EXPECT_EQ(result.status, RowResolveResult::Status::Optimal);
  EXPECT_EQ(checkRowSolution(run, 1, rows, values, result.optimum), RowSolutionFault::None);

  // Through the pass: a NaN link fails the tableau solver's check and cannot go to GLPK, so the
  // row stays, is logged with -1 and counted as kept.
  const double broken[4] = {0.1, NAN, 0.2, 0.3};
  JointState brokenRun = fourVariableRun(hadamard, 2, broken, consensus);
  brokenRun.passRows[0](1, 1) = 7.0;  // left over from an earlier pass
  std::string logBytes;
  RunLog log;
  log.openInMemory(logBytes);
  RunContext context{.log = log, .outputDirectory = ".", .threadCount = 1};
  const PassStatistics pass = refineDatasetNetworks(brokenRun, context);
  ASSERT_TRUE(log.close().ok);
  EXPECT_EQ(pass.faultedProgrammes, 1);
  EXPECT_EQ(pass.keptRows, 1);
  for (int t = 1; t <= 4; ++t) EXPECT_EQ(brokenRun.passRows[0](1, t), 0.0);
  EXPECT_EQ(logBytes.substr(0, 35), "Return values of the LP solver   -1");
}

struct CheckCase {
  const char* name;
  std::vector<double> values;  // y+_1, y-_1, u+_1, u-_1, ... as the solver numbers them
  double optimum;
  RowSolutionFault expected;
};

void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }


// Row of N = 4 with one null-space column (1, 1, 1, 1) / 2 and every link free, so equality j is
// 0.5 y - u_j = b_j with b = (0.5, 0.5, 0.5, 1.5) (consensus minus network). The optimum puts
// y = 1 (u = 0, 0, 0, -1) for a residual sum of 1.
const CheckCase checkCases[] = {
    {"Optimum", {1, 0, 0, 0, 0, 0, 0, 0, 0, 1}, -1.0, RowSolutionFault::None},
    {"RoundingLeftInAValue", {1 + 1e-14, 0, 0, 0, 0, 0, 0, 0, 0, 1}, -1.0, RowSolutionFault::None},
    {"FeasibleButNotOptimalIsNotThisCheck", {0, 0, 0, 0.5, 0, 0.5, 0, 0.5, 0, 1.5}, -3.0,
     RowSolutionFault::None},
    {"EqualityMissed", {1, 0, 0, 0, 0, 0, 0, 0, 0, 1.001}, -1.001,
     RowSolutionFault::ConstraintMissed},
    {"NegativeValue", {1, 0, 0, 0, 0, 0, 0, 0, -1e-3, 1 - 1e-3}, -0.998,
     RowSolutionFault::NegativeValue},
    {"PositiveOptimum", {1, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 1.0, RowSolutionFault::ObjectiveMismatch},
    {"OptimumNotTheResidualSum", {1, 0, 0, 0, 0, 0, 0, 0, 0, 1}, -453.8,
     RowSolutionFault::ObjectiveMismatch},
    {"NotANumber", {std::nan(""), 0, 0, 0, 0, 0, 0, 0, 0, 1}, -1.0,
     RowSolutionFault::NegativeValue},
};

class SolutionCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(SolutionCheck, FindsTheFirstFault) {
  const CheckCase& c = GetParam();
  const double network[4] = {0.0, 0.0, 0.0, -1.0};
  const double consensus[4] = {0.5, 0.5, 0.5, 0.5};
  JointState run = fourVariableRun(hadamard, 1, network, consensus);
  std::vector<RowConstraint> rows;
  describeRowConstraints(run, 1, 1, rows);
  ASSERT_EQ(static_cast<int>(c.values.size()), rowProgrammeVariableCount(run, 1, 1));
  EXPECT_EQ(checkRowSolution(run, 1, rows, c.values, c.optimum), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SolutionCheck, ::testing::ValuesIn(checkCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace kintrace
