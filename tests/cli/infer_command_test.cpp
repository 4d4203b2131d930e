// Runs the built kintrace-cli binary as a user would and checks its exit status, its output on
// stdout and stderr, and the files it leaves.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../engine/data_file_text.h"

namespace kintrace {
namespace {

using testing::readWholeFile;
using testing::ScratchFolder;

const std::filesystem::path examplePath =
    std::filesystem::path(KINTRACE_SOURCE_DIR) / "examples" / "two_time_courses.dat";
const char* const resultFiles[] = {"CC.dat", "GRN.dat", "GRN.dot"};

struct Invocation {
  int status = -1;
  std::string out;
  std::string err;
};

std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs `kintrace-cli <arguments>` in `workingFolder` with stdin closed and stdout and stderr
// captured in files of `workingFolder`.
Invocation runCli(const std::filesystem::path& workingFolder,
                  const std::vector<std::string>& arguments) {
  const std::filesystem::path outFile = workingFolder / "cli.out";
  const std::filesystem::path errFile = workingFolder / "cli.err";
  std::string command =
      "cd " + shellQuoted(workingFolder.string()) + " && " + shellQuoted(KINTRACE_CLI_PATH);
  for (const std::string& argument : arguments) command += " " + shellQuoted(argument);
  command +=
      " </dev/null >" + shellQuoted(outFile.string()) + " 2>" + shellQuoted(errFile.string());
  const int raw = std::system(command.c_str());
  Invocation result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = readWholeFile(outFile);
  result.err = readWholeFile(errFile);
  std::filesystem::remove(outFile);
  std::filesystem::remove(errFile);
  return result;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(InferCommand, WritesEveryFileIntoTheOutputFolder) {
  ScratchFolder folder;
  const std::filesystem::path output = folder.path() / "results";
  std::filesystem::create_directory(output);
  const Invocation run = runCli(
      folder.path(), {"infer", examplePath.string(), "--output-dir", "results", "--threads", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* name : {"Kentrace.log", "CC.dat", "GRN.dat", "GRN.dot"}) {
    EXPECT_TRUE(std::filesystem::exists(output / name)) << name;
    EXPECT_FALSE(std::filesystem::exists(folder.path() / name)) << name;
  }
  EXPECT_TRUE(contains(run.out, "Datasets: 2 (3 genes, 1 input row)")) << run.out;
  EXPECT_TRUE(contains(run.out, std::filesystem::canonical(output).string())) << run.out;
  // stderr is not a terminal here: one plain line per step, no carriage returns.
  EXPECT_TRUE(contains(run.err, "dataset 1 of 2 read and decomposed\n")) << run.err;
  EXPECT_TRUE(contains(run.err, "dataset 2 of 2 read and decomposed\n")) << run.err;
  EXPECT_TRUE(contains(run.err, "results written\n")) << run.err;
  EXPECT_FALSE(contains(run.err, "\r")) << run.err;
}

TEST(InferCommand, DefaultsToTheWorkingFolderAndQuietShowsNoProgress) {
  ScratchFolder folder;
  const Invocation run = runCli(folder.path(), {"infer", examplePath.string(), "--quiet"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (const char* name : {"Kentrace.log", "CC.dat", "GRN.dat", "GRN.dot"}) {
    EXPECT_TRUE(std::filesystem::exists(folder.path() / name)) << name;
  }

  // The defaults of the three numbers are those of a run with them given explicitly.
  std::filesystem::create_directory(folder.path() / "explicit");
  const Invocation given =
      runCli(folder.path(),
             {"infer", examplePath.string(), "--quiet", "--output-dir", "explicit", "--lambda",
              "0.0", "--link-threshold", "0.000001", "--coexpression-threshold", "0.3"});
  ASSERT_EQ(given.status, 0) << given.err;
  for (const char* name : {"Kentrace.log", "CC.dat", "GRN.dat", "GRN.dot"}) {
    EXPECT_EQ(readWholeFile(folder.path() / "explicit" / name), readWholeFile(folder.path() / name))
        << name;
  }
}

struct Failure {
  const char* name;
  std::vector<std::string> arguments;  // after "infer"; "BAD" stands for a broken data file
  int status;
  const char* message;  // part of stderr
};

void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

class InferFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(InferFailure, ExitsWithItsStatusAndWritesNoResult) {
  const Failure& failure = GetParam();
  ScratchFolder folder;
  const std::filesystem::path bad =
      folder.write("bad.dat", testing::editedExample({{27, "-0.20 oops 0.30 0.25"}}));
  // A folder where the run log should go makes the log impossible to create.
  std::filesystem::create_directories(folder.path() / "blocked" / "Kentrace.log");

  std::vector<std::string> arguments = {"infer"};
  for (const std::string& argument : failure.arguments) {
    arguments.push_back(argument == "BAD" ? bad.string() : argument);
  }
  const Invocation run = runCli(folder.path(), arguments);
  EXPECT_EQ(run.status, failure.status) << run.err;
  EXPECT_TRUE(contains(run.err, failure.message)) << run.err;
  EXPECT_EQ(run.out, "");
  for (const char* name : resultFiles) {
    EXPECT_FALSE(std::filesystem::exists(folder.path() / name)) << name;
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "blocked" / name)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, InferFailure,
    ::testing::Values(
        Failure{"BadDataFile", {"BAD"}, 2, ", line 27: expected row 2 of dataset block 1"},
        Failure{"MissingDataFile", {"absent.dat"}, 2, "kintrace-cli: cannot open data file"},
        Failure{"NoDataFile", {}, 2, "DATAFILE"},
        Failure{"MissingOutputFolder",
                {examplePath.string(), "--output-dir", "nowhere"},
                2,
                "kintrace-cli: output directory nowhere does not exist"},
        Failure{"ZeroThreads", {examplePath.string(), "--threads", "0"}, 2, "--threads"},
        Failure{"LambdaNotANumber", {examplePath.string(), "--lambda", "abc"}, 2, "--lambda"},
        Failure{"UnknownOption", {examplePath.string(), "--fast"}, 2, "--fast"},
        Failure{"LogCannotBeWritten",
                {examplePath.string(), "--output-dir", "blocked"},
                1,
                "kintrace-cli: "}),
    [](const ::testing::TestParamInfo<Failure>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace kintrace
