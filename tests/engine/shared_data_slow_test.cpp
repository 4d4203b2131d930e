// The 100-gene public data sets: every block leaves a null space of 80 or more dimensions, so
// each run solves thousands of programmes (5 to 40 s on two threads). Labelled slow.
#include <string>

#include "shared_data_files.h"
#include "shared_data_run.h"

namespace kintrace {
namespace {

class LargeDataSet : public ::testing::TestWithParam<std::string> {};

TEST_P(LargeDataSet, RunsToCompletion) {
  testing::runSharedDataFile(GetParam(), testing::GraphCheck::parse);
}

INSTANTIATE_TEST_SUITE_P(Files, LargeDataSet, ::testing::ValuesIn(testing::hundredGeneFiles()),
                         testing::DataFileTestName());

}  // namespace
}  // namespace kintrace
