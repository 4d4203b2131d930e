// Per-link confidence and the run's deviation file beside its network.
#include "interchange/link_confidence.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support/scratch_folder.h"

namespace kintrace::interchange {
namespace {

// Confidence is the weight's magnitude over the deviation, with two exceptions: a zero weight
// gives 0 even where 0 / 0 would be NaN, and a deviation below a small floor gives infinity. The
// rows bracket that floor: 4e-13 counts as agreement, while 1e-12 is divided as it stands.
TEST(LinkConfidence, WeightOverDeviationWithZerosRuledOut) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    double weight, deviation, confidence;
  } cases[] = {
      {"StrongAndAgreed", 0.75, 0.25, 3.0},
      {"RepressionCountsByMagnitude", -0.75, 0.25, 3.0},
      {"WeakAndDisputed", 0.5, 4.0, 0.125},
      {"NoLinkHoweverDisputed", 0.0, 2.0, 0.0},
      {"NoLinkAndAgreed", 0.0, 0.0, 0.0},
      {"NegativeZeroIsNoLink", -0.0, 0.0, 0.0},
      {"LinkEveryDatasetAgreesOn", 0.5, 0.0, inf},
      {"RepressionEveryDatasetAgreesOn", -0.5, 0.0, inf},
      // Rounding left by time courses that agree is no disagreement.
      {"RoundingAgainstAHalf", 0.5, 1e-18, inf},
      {"RoundingUnderARepression", -0.5, 4e-13, inf},
      {"JustAboveTheFloorIsARealSpread", 0.5, 1e-12, 0.5 / 1e-12},
      {"RealSpread", 0.5, 0.2, 2.5},
      {"SmallSpreadAboveTheFloor", 0.25, 0x1p-36, 0x1p34},
  };
  for (const auto& c : cases) {
    // Exact equality also covers the infinite rows, where a difference-based check would compute
    // infinity minus infinity, which is NaN.
    EXPECT_EQ(linkConfidence(c.weight, c.deviation), c.confidence) << c.name;
  }
}

// A fresh folder holding a network table of two variables A and B, removed afterwards.
class DeviationBeside : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of the statement, so the text is written out before
  // read() opens the file. Opening truncates, so each call replaces the earlier text, and binary
  // mode keeps the CR LF ends as given.
  void writeDeviation(const std::string& text) const {
    std::ofstream(folder_ / "GRN.deviation.tsv", std::ios::binary) << text;
  }
  Status read(RunLinkDeviation& result) const {
    return readRunLinkDeviation(folder_ / "GRN.tsv", 2, names_, result);
  }

  testing::ScratchFolder scratch_;
  // Initialised from scratch_, so it must stay declared after it: members are initialised in
  // declaration order.
  const std::filesystem::path folder_ = scratch_.path();
  std::vector<std::string> names_ = {"A", "B"};
};

// An absent file gives an ok status with found false, and path still names the place looked at.
TEST_F(DeviationBeside, NoFileIsNotAnError) {
  RunLinkDeviation result;
  const Status status = read(result);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_FALSE(result.found);
  EXPECT_EQ(result.path, folder_ / "GRN.deviation.tsv");
}

// Both indices start at 1 and rows are the table's lines, so the 1.5 in row A under B is
// deviation(1, 2).
TEST_F(DeviationBeside, ReadsTheRunsDeviations) {
  writeDeviation("\tA\tB\r\nA\t0\t1.5\r\nB\t2.5e-3\t7\r\n");
  RunLinkDeviation result;
  const Status status = read(result);
  ASSERT_TRUE(status.ok()) << status.message();
  ASSERT_TRUE(result.found);
  ASSERT_EQ(result.deviation.rows(), 2);
  EXPECT_EQ(result.deviation(1, 1), 0.0);
  EXPECT_EQ(result.deviation(1, 2), 1.5);
  EXPECT_EQ(result.deviation(2, 1), 2.5e-3);
  EXPECT_EQ(result.deviation(2, 2), 7.0);
}

TEST_F(DeviationBeside, RefusesAFileThatIsNotThisRunsDeviations) {
  const struct {
    const char* name;
    const char* text;
    const char* message;  // part of the failure's message
  } cases[] = {
      {"OtherSize", "\tA\r\nA\t1\r\n", "holds the deviations of 1 variables; the network has 2"},
      {"OtherNames", "\tA\tC\r\nA\t0\t1\r\nC\t1\t0\r\n", "names other variables than"},
      {"Negative", "\tA\tB\r\nA\t0\t1\r\nB\t-0.5\t0\r\n",
       "line 3, cell 2: a deviation is never negative"},
      {"NotANumber", "\tA\tB\r\nA\t0\tx\r\nB\t0\t0\r\n", "line 2, cell 3"},
      {"ShortRow", "\tA\tB\r\nA\t0\r\nB\t0\t0\r\n", "line 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeDeviation(c.text);
    RunLinkDeviation result;
    const Status status = read(result);
    EXPECT_FALSE(status.ok());
    EXPECT_FALSE(result.found);
    EXPECT_NE(status.message().find("GRN.deviation.tsv"), std::string::npos) << status.message();
    EXPECT_NE(status.message().find(c.message), std::string::npos) << status.message();
  }
}

}  // namespace
}  // namespace kintrace::interchange
