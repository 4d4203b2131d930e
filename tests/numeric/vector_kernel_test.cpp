#include "numeric/vector_kernel.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numeric/row_gather.h"
#include "numeric/row_sums.h"
#include "support/supported_kernels.h"
#include "test_support/case_name.h"

namespace kintrace {
namespace {

using testing::forEachSupportedKernel;

using testing::caseName;

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// What the kernels promise of a computed entry: the bits of the scalar result when that is a
// number, and some NaN when it is a NaN (its sign and payload are left open).
::testing::AssertionResult sameResult(double actual, double expected) {
  if (std::isnan(expected) ? std::isnan(actual) : bits(actual) == bits(expected)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << actual << " (bits " << bits(actual)
                                       << ") where " << expected << " (bits " << bits(expected)
                                       << ") was due";
}

// Values that exercise rounding and the signs of zero: random ones mixed with +-0, subnormals,
// huge magnitudes and exact cancellations.
double interestingValue(std::mt19937_64& rng) {
  std::uniform_int_distribution<int> pick(0, 9);
  std::uniform_real_distribution<double> uniform(-2.0, 2.0);
  switch (pick(rng)) {
    case 0:
      return 0.0;
    case 1:
      return -0.0;
    case 2:
      return std::numeric_limits<double>::denorm_min() * uniform(rng) * 1e3;
    case 3:
      return 1e300 * uniform(rng);
    default:
      return uniform(rng);
  }
}

// Several recorded steps on one stretch of a column: every kernel gives the bits of the steps
// worked one after the other in scalar code (pivot-row entry reset to -0.0, then one rounded
// multiply and one rounded subtract per entry, steps with a zero multiplier skipped), for
// stretches that fill whole vector blocks, end inside one, span several, or start past the
// column's first entry; entries outside the stretch are left alone.
TEST(ApplyExchangeSteps, EveryKernelMatchesStepByStepScalarArithmetic) {
  std::mt19937_64 rng(11);
  forEachSupportedKernel([&](VectorKernel kernel) {
    for (int end : {1, 2, 7, 8, 9, 31, 32, 33, 63, 64, 65, 100, 128, 130, 192, 193, 251, 400}) {
      for (int begin : {0, 1}) {
        if (begin >= end) continue;
        for (int stepCount : {0, 1, 5, 13}) {
          SCOPED_TRACE(std::string(vectorKernelName(kernel)) + " stretch [" +
                       std::to_string(begin) + ", " + std::to_string(end) + ") steps=" +
                       std::to_string(stepCount));
          // Guard entries past the stretch, at least to the next multiple of eight rows, which
          // the kernels may read.
          const int length = (end + 7) / 8 * 8 + 3;
          std::vector<double> sources(static_cast<std::size_t>(length) * (stepCount + 1));
          for (double& x : sources) x = interestingValue(rng);
          std::vector<double> multipliers(static_cast<std::size_t>(stepCount) + 1);
          std::vector<int> pivotRows(static_cast<std::size_t>(stepCount) + 1);
          std::uniform_int_distribution<int> row(0, end + 1);
          for (int s = 0; s < stepCount; ++s) {
            // Every third step leaves the column alone; pivot rows fall inside and outside.
            multipliers[static_cast<std::size_t>(s)] = s % 3 == 2 ? 0.0 : interestingValue(rng);
            pivotRows[static_cast<std::size_t>(s)] = row(rng);
          }
          std::vector<double> column(static_cast<std::size_t>(length));
          for (double& x : column) x = interestingValue(rng);
          std::vector<double> expected = column;
          for (int s = 0; s < stepCount; ++s) {
            const double multiplier = multipliers[static_cast<std::size_t>(s)];
            if (multiplier == 0.0) continue;
            const int pivotRow = pivotRows[static_cast<std::size_t>(s)];
            if (pivotRow >= begin && pivotRow < end) expected[static_cast<std::size_t>(pivotRow)] = -0.0;
            for (int r = begin; r < end; ++r) {
              const volatile double product =
                  multiplier * sources[static_cast<std::size_t>(s) * length + r];
              expected[static_cast<std::size_t>(r)] = expected[static_cast<std::size_t>(r)] - product;
            }
          }
          RecordedSteps steps;
          steps.sources = sources.data();
          steps.sourceStride = static_cast<std::size_t>(length);
          steps.multipliers = multipliers.data();
          steps.multiplierStride = 1;
          steps.pivotRows = pivotRows.data();
          steps.count = stepCount;
          applyExchangeSteps(column.data(), steps, begin, end);
          for (std::size_t at = 0; at < column.size(); ++at) {
            ASSERT_TRUE(sameResult(column[at], expected[at])) << "entry " << at;
          }
        }
      }
    }
  });
}

// Several columns at once, each with its own multipliers and its own first unseen step: every
// column ends with the bits the single-column kernel gives it, and a column that has seen every
// step is left alone.
TEST(ApplyExchangeStepsToColumns, EachColumnGetsWhatTheSingleColumnKernelGives) {
  std::mt19937_64 rng(17);
  constexpr int length = 104;  // 101 rows, padded to a multiple of eight
  constexpr int rows = 101;
  constexpr int stepCount = 6;
  constexpr int columnCount = 5;
  const std::vector<int> firsts = {0, 2, 5, stepCount, 1};
  std::vector<double> sources(static_cast<std::size_t>(length) * stepCount);
  for (double& x : sources) x = interestingValue(rng);
  std::vector<int> pivotRows(stepCount);
  std::uniform_int_distribution<int> row(0, rows - 1);
  for (int& r : pivotRows) r = row(rng);
  // Multipliers laid out as a record keeps them: one row of columnCount values per step.
  std::vector<double> multipliers(static_cast<std::size_t>(stepCount) * columnCount);
  for (std::size_t at = 0; at < multipliers.size(); ++at) {
    multipliers[at] = at % 4 == 3 ? 0.0 : interestingValue(rng);
  }
  RecordedSteps steps;
  steps.sources = sources.data();
  steps.sourceStride = length;
  steps.multipliers = multipliers.data();
  steps.multiplierStride = columnCount;
  steps.pivotRows = pivotRows.data();
  steps.count = stepCount;
  std::vector<double> start(static_cast<std::size_t>(length) * columnCount);
  for (double& x : start) x = interestingValue(rng);

  forEachSupportedKernel([&](VectorKernel) {
    std::vector<double> expected = start;
    std::vector<double> actual = start;
    std::vector<StepsTarget> targets;
    for (int t = 0; t < columnCount; ++t) {
      const std::size_t first = static_cast<std::size_t>(firsts[static_cast<std::size_t>(t)]);
      RecordedSteps own = steps;
      own.sources += first * length;
      own.multipliers += static_cast<std::size_t>(t) + first * columnCount;
      own.pivotRows += first;
      own.count = stepCount - static_cast<int>(first);
      if (own.count > 0) applyExchangeSteps(expected.data() + t * length, own, 0, rows);
      targets.push_back({actual.data() + t * length, static_cast<std::size_t>(t),
                         static_cast<int>(first)});
    }
    applyExchangeStepsToColumns(targets, steps, 0, rows);
    for (std::size_t at = 0; at < actual.size(); ++at) {
      ASSERT_TRUE(sameResult(actual[at], expected[at])) << "entry " << at;
    }
    // The column that had seen every step (the fourth) is untouched.
    for (int r = 0; r < length; ++r) {
      ASSERT_EQ(bits(actual[3 * length + r]), bits(start[3 * length + r])) << "row " << r;
    }
  });
}

// One step on a row of entries: every kernel keeps the entries whose multiplier is 0 and gives the
// others (entry, or -0.0 in the pivot row) minus one rounded product, as scalar code does; a NaN
// multiplier counts as not 0 and gives a NaN.
TEST(ApplyExchangeStepToRow, EveryKernelMatchesScalarArithmetic) {
  std::mt19937_64 rng(13);
  forEachSupportedKernel([&](VectorKernel kernel) {
    for (int count : {0, 1, 3, 4, 8, 9, 17, 101}) {
      for (bool pivotRow : {false, true}) {
        SCOPED_TRACE(std::string(vectorKernelName(kernel)) + " count=" + std::to_string(count) +
                     (pivotRow ? " pivot row" : ""));
        std::vector<double> values(static_cast<std::size_t>(count) + 2);
        std::vector<double> multipliers(values.size());
        for (double& x : values) x = interestingValue(rng);
        for (double& m : multipliers) m = interestingValue(rng);
        if (count > 0) multipliers[0] = std::numeric_limits<double>::quiet_NaN();
        const double source = interestingValue(rng);
        std::vector<double> expected = values;
        for (int k = 0; k < count; ++k) {
          const double m = multipliers[static_cast<std::size_t>(k)];
          if (m == 0.0) continue;
          const volatile double product = m * source;
          const double base = pivotRow ? -0.0 : expected[static_cast<std::size_t>(k)];
          expected[static_cast<std::size_t>(k)] = base - product;
        }
        applyExchangeStepToRow(values.data(), multipliers.data(), count, source, pivotRow);
        for (std::size_t at = 0; at < values.size(); ++at) {
          ASSERT_TRUE(sameResult(values[at], expected[at])) << "entry " << at;
        }
      }
    }
  });
}

// Sums of magnitudes: every kernel adds |value| to each sum with one rounded addition, as scalar
// code does, and leaves the entries past the count alone; a NaN stays a NaN.
TEST(AddMagnitudes, EveryKernelMatchesScalarArithmetic) {
  std::mt19937_64 rng(17);
  forEachSupportedKernel([&](VectorKernel kernel) {
    for (int count : {0, 1, 4, 7, 8, 9, 23}) {
      SCOPED_TRACE(std::string(vectorKernelName(kernel)) + " count=" + std::to_string(count));
      std::vector<double> sums(static_cast<std::size_t>(count) + 2);
      std::vector<double> values(sums.size());
      for (double& x : sums) x = std::fabs(interestingValue(rng));
      for (double& x : values) x = interestingValue(rng);
      if (count > 2) values[2] = std::numeric_limits<double>::quiet_NaN();
      std::vector<double> expected = sums;
      for (int k = 0; k < count; ++k) {
        const std::size_t at = static_cast<std::size_t>(k);
        const volatile double magnitude = std::fabs(values[at]);
        expected[at] = expected[at] + magnitude;
      }
      addMagnitudes(sums.data(), values.data(), count);
      for (std::size_t at = 0; at < sums.size(); ++at) {
        EXPECT_TRUE(sameResult(sums[at], expected[at])) << "entry " << at;
      }
    }
  });
}

// Reading a row of a column-major table: every kernel copies exactly the entries not skipped, bit
// for bit (NaNs and signed zeros included), and leaves the skipped places as they were.
TEST(GatherRow, EveryKernelCopiesTheEntriesNotSkipped) {
  std::mt19937_64 rng(23);
  forEachSupportedKernel([&](VectorKernel kernel) {
    for (int count : {0, 1, 7, 8, 9, 23, 101}) {
      SCOPED_TRACE(std::string(vectorKernelName(kernel)) + " count=" + std::to_string(count));
      const std::size_t rows = 5;
      const std::size_t row = 3;
      std::vector<double> table(rows * static_cast<std::size_t>(count) + 1);
      for (double& x : table) x = interestingValue(rng);
      std::vector<unsigned char> skip(static_cast<std::size_t>(count) + 8);
      for (unsigned char& flag : skip) flag = (rng() % 3 == 0) ? 1 : 0;
      std::vector<double> values(static_cast<std::size_t>(count) + 3);
      for (std::size_t k = 0; k < values.size(); ++k) values[k] = -1000.0 - static_cast<double>(k);
      std::vector<double> expected = values;
      for (int k = 0; k < count; ++k) {
        const std::size_t at = static_cast<std::size_t>(k);
        if (skip[at] == 0) expected[at] = table[row + at * rows];
      }
      gatherRow(values.data(), table.data() + row, rows, skip.data(), count);
      for (std::size_t at = 0; at < values.size(); ++at) {
        EXPECT_EQ(bits(values[at]), bits(expected[at])) << "entry " << at;
      }
    }
  });
}

// Several steps on a row of entries: every kernel gives the bits of the single steps made one
// after the other in scalar code, for rows that fill whole vector blocks or end inside one, with
// zero and NaN multipliers, and with the row as the pivot row of some steps.
TEST(ApplyExchangeStepsToRow, EveryKernelMatchesTheStepsOneAfterTheOther) {
  std::mt19937_64 rng(19);
  forEachSupportedKernel([&](VectorKernel kernel) {
    for (int count : {0, 1, 3, 4, 7, 8, 15, 16, 17, 31, 32, 33, 63, 101, 181}) {
      for (int stepCount : {1, 4, 12}) {
        SCOPED_TRACE(std::string(vectorKernelName(kernel)) + " count=" + std::to_string(count) +
                     " steps=" + std::to_string(stepCount));
        // Multipliers past `count` (up to the next multiple of eight) are there to be read, as in
        // the record, and must not matter.
        const std::size_t stride = static_cast<std::size_t>(count) + 9;
        std::vector<double> multipliers(stride * static_cast<std::size_t>(stepCount));
        for (std::size_t at = 0; at < multipliers.size(); ++at) {
          multipliers[at] = at % 3 == 1 ? 0.0 : interestingValue(rng);
        }
        multipliers[0] = std::numeric_limits<double>::quiet_NaN();
        std::vector<double> sources(static_cast<std::size_t>(stepCount));
        std::vector<unsigned char> pivotRows(static_cast<std::size_t>(stepCount));
        for (int s = 0; s < stepCount; ++s) {
          sources[static_cast<std::size_t>(s)] = interestingValue(rng);
          pivotRows[static_cast<std::size_t>(s)] = s % 3 == 2 ? 1 : 0;
        }
        std::vector<double> values(stride);
        for (double& x : values) x = interestingValue(rng);
        std::vector<double> expected = values;
        for (int s = 0; s < stepCount; ++s) {
          for (int k = 0; k < count; ++k) {
            const double m = multipliers[static_cast<std::size_t>(s) * stride + k];
            if (m == 0.0) continue;
            const volatile double product = m * sources[static_cast<std::size_t>(s)];
            const double base = pivotRows[static_cast<std::size_t>(s)] != 0
                                    ? -0.0
                                    : expected[static_cast<std::size_t>(k)];
            expected[static_cast<std::size_t>(k)] = base - product;
          }
        }
        RecordedRowSteps steps;
        steps.multipliers = multipliers.data();
        steps.multiplierStride = stride;
        steps.sources = sources.data();
        steps.pivotRows = pivotRows.data();
        steps.count = stepCount;
        applyExchangeStepsToRow(values.data(), steps, count);
        for (std::size_t at = 0; at < values.size(); ++at) {
          ASSERT_TRUE(sameResult(values[at], expected[at])) << "entry " << at;
        }
      }
    }
  });
}

// A failed assertion brings back the kernel that was active before: here the portable one, while
// the walk fails on the widest kernel, which comes last.
TEST(ForEachSupportedKernel, BringsBackTheActiveKernelAfterAFailedAssertion) {
  const VectorKernel widest = chooseVectorKernel(nullptr);
  if (widest == VectorKernel::portable) GTEST_SKIP() << "only the portable kernel runs here";
  const VectorKernel before = activeVectorKernel();
  ASSERT_TRUE(setVectorKernel(VectorKernel::portable));
  static VectorKernel failOn;
  failOn = widest;
  EXPECT_FATAL_FAILURE(forEachSupportedKernel([](VectorKernel kernel) {
                         ASSERT_NE(kernel, failOn) << "planted failure";
                       }),
                       "planted failure");
  EXPECT_EQ(activeVectorKernel(), VectorKernel::portable);
  setVectorKernel(before);
}

TEST(VectorKernel, PortableAndSse2AreAlwaysAvailable) {
  EXPECT_TRUE(vectorKernelSupported(VectorKernel::portable));
  EXPECT_TRUE(vectorKernelSupported(VectorKernel::sse2));
}

struct ChoiceCase {
  std::string name;
  const char* setting;
  bool portable;
};

class ChooseVectorKernel : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseVectorKernel, FollowsTheEnvironmentSetting) {
  const ChoiceCase& c = GetParam();
  const VectorKernel chosen = chooseVectorKernel(c.setting);
  if (c.portable) {
    EXPECT_EQ(chosen, VectorKernel::portable);
    return;
  }
  // The widest kernel the processor runs.
  VectorKernel widest = VectorKernel::sse2;
  if (vectorKernelSupported(VectorKernel::avx2)) widest = VectorKernel::avx2;
  if (vectorKernelSupported(VectorKernel::avx512)) widest = VectorKernel::avx512;
  EXPECT_EQ(chosen, widest);
}

INSTANTIATE_TEST_SUITE_P(Settings, ChooseVectorKernel,
                         ::testing::Values(ChoiceCase{"Unset", nullptr, false},
                                           ChoiceCase{"Empty", "", false},
                                           ChoiceCase{"Zero", "0", false},
                                           ChoiceCase{"One", "1", true},
                                           ChoiceCase{"Word", "yes", true}),
                         caseName<ChoiceCase>);

// The process starts with the kernel its environment asks for. CTest runs this once as it is and
// once with KINTRACE_PORTABLE_KERNEL=1.
TEST(VectorKernelEnvironment, StartupKernelFollowsThisProcesssEnvironment) {
  const char* setting = std::getenv("KINTRACE_PORTABLE_KERNEL");
  EXPECT_EQ(startupVectorKernel(), chooseVectorKernel(setting));
  if (setting != nullptr && std::string(setting) == "1") {
    EXPECT_EQ(startupVectorKernel(), VectorKernel::portable);
  }
}

}  // namespace
}  // namespace kintrace
