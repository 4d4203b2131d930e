// The 100-gene public data sets: every block leaves a null space of 80 or more dimensions, so
// each run solves thousands of programmes (5 to 40 s on two threads). Labelled slow.
#include <string>

#include "shared_data_run.h"

namespace kintrace {
namespace {

class LargeDataSet : public ::testing::TestWithParam<std::string> {};

TEST_P(LargeDataSet, RunsToCompletion) {
  testing::runSharedDataFile(GetParam(), testing::GraphCheck::parse);
}

std::vector<std::string> largeFiles() {
  std::vector<std::string> files;
  for (int network = 1; network <= 5; ++network) {
    const std::string stem = "DREAM4_size100_" + std::to_string(network);
    files.push_back(stem + ".dat");
    files.push_back(stem + ".p1.dat");
    files.push_back(stem + ".all.p1.dat");
  }
  return files;
}

INSTANTIATE_TEST_SUITE_P(Files, LargeDataSet, ::testing::ValuesIn(largeFiles()),
                         [](const auto& testInfo) {
                           std::string name =
                               testInfo.param.substr(0, testInfo.param.size() - 4);
                           for (char& c : name)
                             if (c == '.') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace kintrace
