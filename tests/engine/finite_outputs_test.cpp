// The check before a run's files are put in place: no NaN or infinity in them.
#include "engine/finite_outputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kintrace {
namespace {

// Plants NaN or infinity in otherwise finite matrices and log records, then checks which entry is
// found and how the message describes it. The first test covers the matrix search alone; the
// second gives nonFiniteOutputMessage a matrix and a log together, with at most one of them bad.
// Both build their matrices with matrixWith.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// Rows and columns count from 1. The same type describes an entry to plant and the entry the
// search should report.
struct Placement {
  int row;
  int column;
  double value;
};

Matrix matrixWith(int rows, int columns, const std::vector<Placement>& placements) {
  Matrix matrix(rows, columns);
  for (int j = 1; j <= columns; ++j) {
    for (int i = 1; i <= rows; ++i) matrix(i, j) = 0.25 * i - 0.5 * j;
  }
  // Placements go in after the fill, so they overwrite it: (2, 3) holds 0.5 - 1.5 = -1 until a NaN
  // is put there.
  for (const Placement& p : placements) matrix(p.row, p.column) = p.value;
  return matrix;
}

TEST(FiniteOutputs, FindsTheFirstEntryThatIsNotFinite) {
  struct Case {
    const char* name;
    int rows;
    int columns;
    std::vector<Placement> placements;
    std::optional<Placement> expected;  // row and column; the value is checked for its kind
  };
  // The 1e308 entries make sure that huge but finite values of either sign pass.
  const std::vector<Case> cases = {
      {"AllFinite", 3, 3, {{2, 2, 1e308}, {3, 1, -1e308}}, std::nullopt},
      {"Empty", 0, 0, {}, std::nullopt},
      {"NanInside", 3, 4, {{2, 3, nan}}, Placement{2, 3, nan}},
      {"PositiveInfinity", 2, 2, {{1, 1, infinity}}, Placement{1, 1, infinity}},
      {"NegativeInfinityLastEntry", 3, 3, {{3, 3, -infinity}}, Placement{3, 3, -infinity}},
      // Column by column: (3, 1) comes before (1, 2).
      {"FirstInStorageOrder", 3, 3, {{1, 2, nan}, {3, 1, infinity}}, Placement{3, 1, infinity}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<MatrixEntry> found =
        firstNonFiniteEntry(matrixWith(c.rows, c.columns, c.placements));
    // A mismatch ends the whole test here, so past the next line both optionals hold a value and
    // can be dereferenced.
    ASSERT_EQ(found.has_value(), c.expected.has_value());
    if (!found) continue;
    EXPECT_EQ(found->row, c.expected->row);
    EXPECT_EQ(found->column, c.expected->column);
    // NaN is unequal even to itself, so it needs isnan; infinities compare equal only with the
    // same sign.
    if (std::isnan(c.expected->value)) {
      EXPECT_TRUE(std::isnan(found->value));
    } else {
      EXPECT_EQ(found->value, c.expected->value);
    }
  }
}

// The message names what holds the value: the co-expression matrix with its row and column first,
// else the log record; nothing when all is finite.
TEST(FiniteOutputs, MessageNamesWhereTheValueStands) {
  std::string bytes;
  RunLog finiteLog;
  finiteLog.openInMemory(bytes);
  // With a finite record written, the empty result below covers a log that has content.
  finiteLog.logObjectivePair(1.0, 0.5);
  const Matrix finite = matrixWith(3, 3, {});
  EXPECT_EQ(nonFiniteOutputMessage(finite, finiteLog), std::nullopt);

  const std::optional<std::string> fromMatrix =
      nonFiniteOutputMessage(matrixWith(3, 3, {{2, 3, nan}}), finiteLog);
  ASSERT_TRUE(fromMatrix.has_value());
  // rfind from position 0 can match only at the start, so this checks a prefix and leaves the rest
  // of the message free.
  EXPECT_EQ(fromMatrix->rfind("the co-expression score of row 2, column 3 is not a finite number; "
                              "no result file was replaced.",
                              0),
            0u)
      << *fromMatrix;

  std::string otherBytes;
  RunLog log;
  log.openInMemory(otherBytes);
  // The matrix passed below is finite, so the message can come only from this record, whose bad
  // value stands second, after a finite one.
  log.logFinalNetworkRow(std::vector<double>{0.0, -infinity});
  const std::optional<std::string> fromLog = nonFiniteOutputMessage(finite, log);
  ASSERT_TRUE(fromLog.has_value());
  EXPECT_EQ(fromLog->rfind("a value in a row of the final network (run log) is not a finite number",
                           0),
            0u)
      << *fromLog;
}

}  // namespace
}  // namespace kintrace
