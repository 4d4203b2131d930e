#include "numeric/rank_one_update.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "test_support/case_name.h"

namespace kintrace {
namespace {

using testing::caseName;

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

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

// Every kernel gives, element by element, the bits of one rounded multiply and one rounded
// subtract computed here in scalar code; rows past rowCount are left alone.
TEST(RankOneUpdate, EveryKernelMatchesScalarArithmeticBitForBit) {
  const VectorKernel previous = activeVectorKernel();
  std::mt19937_64 rng(7);
  for (VectorKernel kernel : allVectorKernels) {
    if (!setVectorKernel(kernel)) continue;
    for (int rowCount : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33, 102}) {
      for (int targetCount : {0, 1, 2, 3, 5}) {
        SCOPED_TRACE(std::string(vectorKernelName(kernel)) + " rows=" + std::to_string(rowCount) +
                     " targets=" + std::to_string(targetCount));
        const int stride = rowCount + 3;  // three guard entries after each column
        std::vector<double> source(static_cast<std::size_t>(rowCount) + 1);
        for (double& x : source) x = interestingValue(rng);
        std::vector<double> storage(static_cast<std::size_t>(stride) * (targetCount + 1));
        for (double& x : storage) x = interestingValue(rng);
        std::vector<double> multipliers(static_cast<std::size_t>(targetCount) + 1);
        for (double& m : multipliers) m = interestingValue(rng);
        if (targetCount > 0 && rowCount > 0) {
          // One exact cancellation: the result must be +0.0.
          storage[0] = multipliers[0] * source[0];
        }
        std::vector<double> expected = storage;
        std::vector<double*> targets;
        for (int t = 0; t < targetCount; ++t) {
          targets.push_back(storage.data() + static_cast<std::size_t>(t) * stride);
          for (int r = 0; r < rowCount; ++r) {
            const std::size_t at = static_cast<std::size_t>(t) * stride + r;
            const volatile double product = multipliers[t] * source[r];
            expected[at] = expected[at] - product;
          }
        }
        rankOneUpdate(targets.data(), multipliers.data(), targetCount, source.data(), rowCount);
        for (std::size_t at = 0; at < storage.size(); ++at) {
          ASSERT_EQ(bits(storage[at]), bits(expected[at])) << "entry " << at;
        }
      }
    }
  }
  setVectorKernel(previous);
}

TEST(RankOneUpdate, PortableAndSse2AreAlwaysAvailable) {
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
TEST(RankOneUpdateEnvironment, StartupKernelFollowsThisProcesssEnvironment) {
  const char* setting = std::getenv("KINTRACE_PORTABLE_KERNEL");
  EXPECT_EQ(startupVectorKernel(), chooseVectorKernel(setting));
  if (setting != nullptr && std::string(setting) == "1") {
    EXPECT_EQ(startupVectorKernel(), VectorKernel::portable);
  }
}

}  // namespace
}  // namespace kintrace
