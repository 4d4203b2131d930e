// The small public data sets (10 genes or fewer) run to completion with finite results.
#include <string>

#include "shared_data_files.h"
#include "shared_data_run.h"

namespace kintrace {
namespace {

// Carries no state: each file name becomes its own test, so one missing or failing data set is
// skipped or reported alone.
class SmallDataSet : public ::testing::TestWithParam<std::string> {};

TEST_P(SmallDataSet, RunsToCompletion) {
  // A skip or failed ASSERT returns only from the helper, so statements added after this call
  // would still run.
  testing::runSharedDataFile(GetParam(), testing::GraphCheck::render);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SmallDataSet,
    ::testing::Values("IRMA.dat", "SOS_exp3.dat", "SOS_exp3.p1.dat", "DREAM4_size10_1.dat",
                      "DREAM4_size10_1.p1.dat", "DREAM4_size10_2.dat", "DREAM4_size10_2.p1.dat",
                      "DREAM4_size10_3.dat", "DREAM4_size10_3.p1.dat", "DREAM4_size10_4.dat",
                      "DREAM4_size10_4.p1.dat", "DREAM4_size10_5.dat", "DREAM4_size10_5.p1.dat"),
    testing::DataFileTestName());

}  // namespace
}  // namespace kintrace
