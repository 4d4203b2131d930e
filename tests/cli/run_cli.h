#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support/scratch_folder.h"

using kintrace::testing::readWholeFile;
using kintrace::testing::writeFileBytes;

// Runs the built kintrace-cli (path from the KINTRACE_CLI compile definition) and captures its
// exit status and both output streams.
struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};

// A fresh folder per test, removed afterwards.
class CliTest : public ::testing::Test {
 protected:
  CliResult run(const std::vector<std::string>& arguments) const {
    std::string command = std::string("'") + KINTRACE_CLI + "'";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    const std::filesystem::path out = folder_ / "stdout.txt", err = folder_ / "stderr.txt";
    command += " >'" + out.string() + "' 2>'" + err.string() + "' </dev/null";
    CliResult result;
    const int raw = std::system(command.c_str());
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = readWholeFile(out);
    result.err = readWholeFile(err);
    return result;
  }

  std::filesystem::path path(const std::string& name) const { return folder_ / name; }

  kintrace::testing::ScratchFolder scratch_;
  const std::filesystem::path folder_ = scratch_.path();
};
