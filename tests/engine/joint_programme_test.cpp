// The per-row programmes: how a row's constraints are built and what one pass does to the
// dataset networks.
#include "engine/joint_programme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "output/run_log.h"

namespace kintrace {
namespace {

// A run with G = 3 genes and P = 1 input (N = 4). Dataset 1 has the null space spanned by the
// first two columns of an orthogonal V (Z = 2); dataset 2 has no null space (Z = 0).
struct Fixture {
  JointState run;
  std::string logBytes;
  RunLog log;

  Fixture() {
    const int n = 4;
    run.geneCount = 3;
    run.variableCount = n;
    run.datasetCount = 2;
    run.nullSpaceDims = {2, 0};
    run.priorLinks = Matrix(n, n);
    run.coexpressionMatrix = Matrix(n, n);
    run.coexpressionMatrix.fill(0.5);
    // Orthogonal V: a normalised Hadamard matrix, columns (1,1,1,1)/2, (1,-1,1,-1)/2, ...
    Matrix v(n, n);
    const double h[4][4] = {{1, 1, 1, 1}, {1, -1, 1, -1}, {1, 1, -1, -1}, {1, -1, -1, 1}};
    for (int i = 1; i <= n; ++i)
      for (int t = 1; t <= n; ++t) v(i, t) = 0.5 * h[i - 1][t - 1];
    run.rightSingularVectors = {v, v};
    Matrix j1(n, n);
    Matrix j2(n, n);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) {
        j1(i, j) = 0.1 * i - 0.3 * j + 0.05 * i * j;
        j2(i, j) = -0.2 * i + 0.15 * j;
      }
    run.datasetNetworks = {j1, j2};
    run.passRows = {Matrix(n, n), Matrix(n, n)};
    run.consensusNetwork = Matrix(n, n);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) run.consensusNetwork(i, j) = 0.25 * (i - j);
    log.openInMemory(logBytes);
  }

  std::vector<std::string> records() {
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = logBytes.find("\r\n", start)) != std::string::npos;
         start = end + 2)
      lines.push_back(logBytes.substr(start, end - start));
    return lines;
  }
};

TEST(BuildRowProgramme, PriorInInputColumnCountsAResidualPairButIsFixed) {
  Fixture f;
  f.run.priorLinks(2, 1) = 0.7;  // gene column: reduces the residual pairs
  f.run.priorLinks(2, 4) = 0.3;  // input column: does not
  Tableau tableau;
  const int variables = buildRowProgramme(f.run, 1, 2, tableau);
  EXPECT_EQ(variables, 2 * 2 + 2 * (4 - 1));
  ASSERT_EQ(tableau.rowCount(), 4 + 2);
  ASSERT_EQ(tableau.columnCount(), variables + 1);

  // Objective: 0 for the y columns, -1 for every u column, constant 0.
  for (int column = 1; column <= 5; ++column) EXPECT_EQ(tableau.at(1, column), 0.0);
  for (int column = 6; column <= variables + 1; ++column) EXPECT_EQ(tableau.at(1, column), -1.0);

  const Matrix& j1 = f.run.datasetNetworks[0];
  const Matrix& v = f.run.rightSingularVectors[0];
  // Constraint 4 (input column with a prior value) is of the fixed kind: no residual entry.
  const double rhs4 = 0.3 - j1(2, 4);
  const double sign4 = rhs4 >= 0 ? 1.0 : -1.0;
  EXPECT_DOUBLE_EQ(tableau.at(5, 1), std::fabs(rhs4));
  EXPECT_EQ(tableau.at(5, 2), -sign4 * v(4, 1));
  EXPECT_EQ(tableau.at(5, 3), sign4 * v(4, 1));
  for (int column = 6; column <= variables + 1; ++column) EXPECT_EQ(tableau.at(5, column), 0.0);
  // Constraints 2 and 3 are free: residual pairs 1 and 2; pair 3 is used by no constraint.
  const double rhs2 = f.run.consensusNetwork(2, 2) - j1(2, 2);
  const double sign2 = rhs2 >= 0 ? 1.0 : -1.0;
  EXPECT_EQ(tableau.at(3, 6), sign2);
  EXPECT_EQ(tableau.at(3, 7), -sign2);
  const double rhs3 = f.run.consensusNetwork(2, 3) - j1(2, 3);
  const double sign3 = rhs3 >= 0 ? 1.0 : -1.0;
  EXPECT_EQ(tableau.at(4, 8), sign3);
  EXPECT_EQ(tableau.at(4, 9), -sign3);
  for (int row = 2; row <= 5; ++row) {
    EXPECT_GE(tableau.at(row, 1), 0.0);
    EXPECT_EQ(tableau.at(row, 10), 0.0);
    EXPECT_EQ(tableau.at(row, 11), 0.0);
  }
}

TEST(BuildRowProgramme, ZeroRightHandSideIsStoredUnnegatedAndCoexpressionZeroWins) {
  Fixture f;
  f.run.coexpressionMatrix(1, 1) = 0.0;  // ruled out ...
  f.run.priorLinks(1, 1) = 5.0;          // ... although the file fixes it
  f.run.datasetNetworks[0](1, 2) = f.run.consensusNetwork(1, 2);  // free link already there
  Tableau tableau;
  buildRowProgramme(f.run, 1, 1, tableau);
  const Matrix& v = f.run.rightSingularVectors[0];
  // Row of column 1: forced zero, b = -J(1,1); the prior value plays no part.
  const double b = -f.run.datasetNetworks[0](1, 1);
  EXPECT_DOUBLE_EQ(tableau.at(2, 1), std::fabs(b));
  // Row of column 2: b = 0, stored as is (y+ column -V, y- column +V, u+ +1, u- -1).
  EXPECT_EQ(tableau.at(3, 1), 0.0);
  EXPECT_EQ(tableau.at(3, 2), -v(2, 1));
  EXPECT_EQ(tableau.at(3, 3), v(2, 1));
  EXPECT_EQ(tableau.at(3, 4), -v(2, 2));
  EXPECT_EQ(tableau.at(3, 5), v(2, 2));
  // Column 1 holds the forced zero, so column 2 is the first free link: residual pair 1.
  EXPECT_EQ(tableau.at(3, 6), 1.0);
  EXPECT_EQ(tableau.at(3, 7), -1.0);
}

TEST(RefineDatasetNetworks, OnePassMeetsForcedZeroAndFixedLinksAndStaysInTheFamily) {
  Fixture f;
  // Row 1: link 1 ruled out although a prior value is given, link 2 fixed at 0.7 (the null space
  // moves links 1 and 2 independently).
  f.run.coexpressionMatrix(1, 1) = 0.0;
  f.run.priorLinks(1, 1) = 5.0;
  f.run.priorLinks(1, 2) = 0.7;
  // Row 3: link 2 ruled out.
  f.run.coexpressionMatrix(3, 2) = 0.0;
  const Matrix before1 = f.run.datasetNetworks[0];
  const Matrix before2 = f.run.datasetNetworks[1];
  RunContext context{.log = f.log, .outputDirectory = ".", .threadCount = 2};
  refineDatasetNetworks(f.run, context);
  ASSERT_TRUE(f.log.close().ok);

  const Matrix& after = f.run.datasetNetworks[0];
  EXPECT_NEAR(after(1, 1), 0.0, 1e-9);
  EXPECT_NEAR(after(1, 2), 0.7, 1e-9);
  EXPECT_NEAR(after(3, 2), 0.0, 1e-9);

  // Every row moved only along the null space: the change is orthogonal to columns 3 and 4 of V.
  const Matrix& v = f.run.rightSingularVectors[0];
  for (int i = 1; i <= 4; ++i) {
    for (int t = 3; t <= 4; ++t) {
      double product = 0.0;
      for (int j = 1; j <= 4; ++j) product += (after(i, j) - before1(i, j)) * v(j, t);
      EXPECT_NEAR(product, 0.0, 1e-12) << "row " << i << " column " << t;
    }
    EXPECT_EQ(f.run.passRows[0](i, 3), 0.0);
    EXPECT_EQ(f.run.passRows[0](i, 4), 0.0);
  }

  // Dataset 2 has no null space: no programme, network unchanged.
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(f.run.datasetNetworks[1](i, j), before2(i, j));

  // One record per row of dataset 1 only; every programme here has a feasible point.
  const std::vector<std::string> lines = f.records();
  ASSERT_EQ(lines.size(), 4u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.rfind("Return values of the LP solver    0", 0), 0u) << line;
    EXPECT_EQ(line.size(), 47u);
  }
}

TEST(RefineDatasetNetworks, FreeLinksReachTheConsensusWhenTheNullSpaceAllows) {
  // With V = I and Z = N every link of a row is free to move: each programme reaches objective 0
  // and the dataset network becomes the consensus.
  Fixture f;
  Matrix identity(4, 4);
  for (int i = 1; i <= 4; ++i) identity(i, i) = 1.0;
  f.run.rightSingularVectors = {identity, identity};
  f.run.nullSpaceDims = {4, 0};
  RunContext context{.log = f.log, .outputDirectory = ".", .threadCount = 1};
  refineDatasetNetworks(f.run, context);
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= 4; ++i)
      EXPECT_NEAR(f.run.datasetNetworks[0](i, j), f.run.consensusNetwork(i, j), 1e-12);
}

TEST(RefineDatasetNetworks, ProgrammeWithMoreThanAThousandVariablesRuns) {
  // N = 260 with a full null space (V = I): 2 * 260 + 2 * 260 = 1040 structural variables.
  const int n = 260;
  JointState run;
  run.geneCount = n;
  run.variableCount = n;
  run.datasetCount = 1;
  run.nullSpaceDims = {n};
  run.priorLinks = Matrix(n, n);
  run.coexpressionMatrix = Matrix(n, n);
  run.coexpressionMatrix.fill(1.0);
  run.coexpressionMatrix(1, 2) = 0.0;
  Matrix identity(n, n);
  for (int i = 1; i <= n; ++i) identity(i, i) = 1.0;
  run.rightSingularVectors = {identity};
  Matrix network(n, n);
  network.fill(0.5);
  run.datasetNetworks = {network};
  run.passRows = {Matrix(n, n)};
  run.consensusNetwork = Matrix(n, n);
  run.consensusNetwork.fill(-0.25);
  EXPECT_EQ(rowProgrammeVariableCount(run, 1, 1), 4 * n);
  RowProgrammeWorkspace workspace;
  const RowProgrammeResult result = solveRowProgramme(run, 1, 1, workspace, nullptr);
  EXPECT_EQ(result.returnCode, 0);
  EXPECT_NEAR(result.objective, 0.0, 1e-9);
  // Row 1 of Y moves link (1,2) to 0 and every other link to the consensus.
  EXPECT_NEAR(run.passRows[0](1, 2), -0.5, 1e-9);
  EXPECT_NEAR(run.passRows[0](1, 1), -0.75, 1e-9);
  EXPECT_NEAR(run.passRows[0](1, n), -0.75, 1e-9);
}

}  // namespace
}  // namespace kintrace
