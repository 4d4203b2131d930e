#pragma once
// Runs the inference on one of the public data sets in the shared data folder (read in place, at
// run time) and checks that it completes with finite results and a graph file that Graphviz reads.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/run_inference.h"
#include "sound_run_checks.h"

namespace kintrace::testing {

inline std::string wholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// How the graph file is checked: rendered by dot, or only parsed by Graphviz.
enum class GraphCheck { render, parse };

inline void runSharedDataFile(const std::string& name, GraphCheck check) {
  const std::filesystem::path data = std::filesystem::path(KINTRACE_SHARED_DATA_DIR) / name;
  if (!std::filesystem::exists(data)) GTEST_SKIP() << data << " is not present";

  const testing::ScratchFolder scratch;
  const std::filesystem::path& out = scratch.path();
  RunSettings settings;
  settings.outputDirectory = out;
  settings.threadCount = 2;
  ObjectiveRecorder objectives;
  settings.observer = &objectives;
  const RunOutcome outcome = runInference(data.string(), InferenceParameters{}, settings);
  ASSERT_TRUE(outcome.ok()) << outcome.status.message();
  EXPECT_GE(outcome.summary.iterations, 1);
  EXPECT_TRUE(std::isfinite(outcome.summary.finalObjective));
  expectObjectiveNeverRises(objectives.objectives);
  expectSoundResultFiles(out, outcome.summary.geneCount + outcome.summary.inputCount);

  // The final network in the log, in full precision: every entry finite.
  const std::string log = wholeFile(out / "Kentrace.log");
  const std::string heading = " The final strength and influence of genes matrix\r\n";
  const std::size_t start = log.find(heading);
  ASSERT_NE(start, std::string::npos);
  const std::size_t end = log.find("The number of the non zero element", start);
  ASSERT_NE(end, std::string::npos);
  std::istringstream numbers(log.substr(start + heading.size(), end - start - heading.size()));
  std::size_t count = 0;
  std::string token;
  while (numbers >> token) {
    const double value = std::strtod(token.c_str(), nullptr);
    EXPECT_TRUE(std::isfinite(value)) << token;
    ++count;
  }
  const std::size_t n = static_cast<std::size_t>(outcome.summary.geneCount + outcome.summary.inputCount);
  EXPECT_EQ(count, n * n);
  for (const char* file : {"GRN.dat", "CC.dat"}) {
    const std::string text = wholeFile(out / file);
    EXPECT_EQ(text.find("NaN"), std::string::npos) << file;
    EXPECT_EQ(text.find("Infinity"), std::string::npos) << file;
  }

  // Graphviz reads the graph file: laid out and rendered with dot -Tsvg, or, for the dense graphs
  // of the 100-gene sets (thousands of edges, minutes of layout), parsed by Graphviz's nop.
  if (std::system("dot -V > /dev/null 2>&1") != 0) {
    ADD_FAILURE() << "Graphviz dot is not installed";
  } else if (check == GraphCheck::render) {
    const std::string command = "dot -Tsvg '" + (out / "GRN.dot").string() + "' -o '" +
                                (out / "GRN.svg").string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_NE(wholeFile(out / "GRN.svg").find("<svg"), std::string::npos);
  } else {
    const std::string command = "nop '" + (out / "GRN.dot").string() + "' > '" +
                                (out / "GRN.nop").string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_NE(wholeFile(out / "GRN.nop").find("digraph"), std::string::npos);
  }
  std::filesystem::remove_all(out);
}

}  // namespace kintrace::testing
