#pragma once
// The public data sets the engine's parameterised tests run on, and the test names they get.

#include <string>
#include <vector>

namespace kintrace::testing {

// The fifteen 100-gene DREAM4 files: each network's file without priors, with one and with all.
inline std::vector<std::string> hundredGeneFiles() {
  std::vector<std::string> files;
  for (int network = 1; network <= 5; ++network) {
    const std::string stem = "DREAM4_size100_" + std::to_string(network);
    files.push_back(stem + ".dat");
    files.push_back(stem + ".p1.dat");
    files.push_back(stem + ".all.p1.dat");
  }
  return files;
}

// A data file's name as a test name: without ".dat", each '.' an '_'.
struct DataFileTestName {
  template <typename TestInfo>
  std::string operator()(const TestInfo& testInfo) const {
    std::string name = testInfo.param.substr(0, testInfo.param.size() - 4);
    for (char& c : name) {
      if (c == '.') c = '_';
    }
    return name;
  }
};

}  // namespace kintrace::testing
