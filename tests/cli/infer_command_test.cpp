// Runs the built kintrace-cli binary as a user would and checks its exit status, its output on
// stdout and stderr, and the files it leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "output/file_formats.h"
#include "test_support/data_file_text.h"

namespace kintrace {
namespace {

using testing::readWholeFile;
using testing::ScratchFolder;

const std::filesystem::path examplePath =
    std::filesystem::path(KINTRACE_SOURCE_DIR) / "examples" / "two_time_courses.dat";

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

TEST(CommandLine, VersionIsTheProjectVersion) {
  ScratchFolder folder;
  const Invocation result = runCli(folder.path(), {"--version"});
  EXPECT_EQ(result.status, 0);
  // project(Kintrace VERSION 0.2.0), then the licence.
  EXPECT_EQ(result.out.substr(0, result.out.find('\n') + 1), "kintrace-cli 0.2.0\n");
  EXPECT_NE(result.out.find("\nLicense GPL-3.0-or-later: GNU GPL version 3 or later\n"),
            std::string::npos)
      << result.out;
}

TEST(InferCommand, WritesEveryFileIntoTheOutputFolder) {
  ScratchFolder folder;
  const std::filesystem::path output = folder.path() / "results";
  std::filesystem::create_directory(output);
  const Invocation run = runCli(
      folder.path(), {"infer", examplePath.string(), "--output-dir", "results", "--threads", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* name : resultFileNames) {
    EXPECT_EQ(std::filesystem::exists(output / name), !writtenOnlyOnRequest(name)) << name;
    EXPECT_FALSE(std::filesystem::exists(folder.path() / name)) << name;
  }
  EXPECT_TRUE(contains(run.out, "Datasets: 2 (3 genes, 1 input row)")) << run.out;
  EXPECT_TRUE(contains(run.out, "GRN.tsv, GRN.deviation.tsv, GRN.timecourses.tsv, run.json\n"))
      << run.out;
  EXPECT_TRUE(contains(run.out, std::filesystem::canonical(output).string())) << run.out;
  // stderr is not a terminal here: one plain line per step, no carriage returns.
  EXPECT_TRUE(contains(run.err, "dataset 1 of 2 read and decomposed\n")) << run.err;
  EXPECT_TRUE(contains(run.err, "dataset 2 of 2 read and decomposed\n")) << run.err;
  EXPECT_TRUE(contains(run.err, "results written\n")) << run.err;
  EXPECT_FALSE(contains(run.err, "\r")) << run.err;
}

// Without --threads a run takes one thread per processor it may run on: its affinity mask (what
// taskset or a batch system's cpuset leaves it), not every processor of the machine. The mask is
// set on this process, which the program inherits, and put back afterwards.
TEST(InferCommand, DefaultThreadsFollowTheAffinityMask) {
  cpu_set_t original;
  ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &original)) allowed.push_back(cpu);
  }
  for (std::size_t count : {std::size_t{1}, std::size_t{2}}) {
    if (count > allowed.size()) break;
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (std::size_t k = 0; k < count; ++k) CPU_SET(allowed[k], &mask);
    ASSERT_EQ(sched_setaffinity(0, sizeof mask, &mask), 0);
    ScratchFolder folder;
    const Invocation run = runCli(folder.path(), {"infer", examplePath.string(), "--quiet"});
    sched_setaffinity(0, sizeof original, &original);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(readWholeFile(folder.path() / "run.json"),
                         "\"threads\": " + std::to_string(count) + ",\n"))
        << count;
  }
}

// `infer GRN.dat` in the folder that holds it (and the like for the other names a run writes)
// would replace the data with the results: refused with exit status 2, the data file kept, and
// nothing else made in the folder (no lock file, log or staging folder).
TEST(InferCommand, RefusesADataFileThatTheRunWouldWriteOver) {
  for (const char* name : {"GRN.dat", "CC.dat", "Kentrace.log", "run.json", "Kentrace.running.log"}) {
    SCOPED_TRACE(name);
    ScratchFolder folder;
    std::filesystem::copy_file(examplePath, folder.path() / name);
    const Invocation run = runCli(folder.path(), {"infer", name, "--threads", "1"});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_TRUE(contains(run.err, std::string("kintrace-cli: cannot run on the data file ") + name +
                                      ": it is ./" + name + ", a file that a run into . writes "
                                      "over or removes"))
        << run.err;
    EXPECT_EQ(run.out, "");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{name});
    EXPECT_EQ(readWholeFile(folder.path() / name), readWholeFile(examplePath));
  }
}

// --estimate reads the file and times a few programmes: it prints the cost of one pass and leaves
// the folder as it was (empty: runCli removes the captured output streams).
TEST(InferCommand, EstimateWritesNothing) {
  ScratchFolder folder;
  const Invocation run =
      runCli(folder.path(), {"infer", examplePath.string(), "--estimate", "--threads", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, std::vector<std::string>{});
  EXPECT_TRUE(contains(run.out, "on 2 threads\n")) << run.out;
  // The example has 4 variables in 2 courses, each with a null space: 8 programmes a pass.
  EXPECT_TRUE(contains(run.out, "One joint pass: about ")) << run.out;
  EXPECT_TRUE(contains(run.out, " (8 programmes, 8 of them timed)\n")) << run.out;
  EXPECT_TRUE(contains(run.out, "Nothing was written.")) << run.out;

  // One time course of full rank (SOS_exp3: 8 genes, more points than variables) has no
  // programme to solve.
  const Invocation single = runCli(
      folder.path(),
      {"infer", std::string(KINTRACE_SHARED_DATA_DIR) + "/SOS_exp3.dat", "--estimate"});
  ASSERT_EQ(single.status, 0) << single.err;
  EXPECT_TRUE(contains(single.out, "One joint pass: no programmes to solve")) << single.out;

  const Invocation missing = runCli(folder.path(), {"infer", "no-such.dat", "--estimate"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(contains(missing.err, "no-such.dat")) << missing.err;
}

// The summary, run.json and --estimate name the solver that ran; auto takes the tableau on a small
// file.
TEST(InferCommand, NamesTheSolverThatRan) {
  ScratchFolder folder;
  const struct {
    const char* word;
    const char* ran;
  } choices[] = {{"auto", "tableau"}, {"tableau", "tableau"}, {"row-space", "row-space"}};
  for (const auto& choice : choices) {
    SCOPED_TRACE(choice.word);
    const std::filesystem::path output = folder.path() / choice.word;
    std::filesystem::create_directory(output);
    const Invocation run = runCli(folder.path(), {"infer", examplePath.string(), "--quiet",
                                                  "--solver", choice.word, "--output-dir",
                                                  output.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.out, std::string("Solver: ") + choice.ran + "\n")) << run.out;
    EXPECT_TRUE(contains(readWholeFile(output / "run.json"),
                         std::string("\"solver\": \"") + choice.ran + "\""));
    const Invocation estimate = runCli(
        folder.path(), {"infer", examplePath.string(), "--estimate", "--solver", choice.word});
    ASSERT_EQ(estimate.status, 0) << estimate.err;
    EXPECT_TRUE(contains(estimate.out, std::string("Solver: ") + choice.ran + "\n"))
        << estimate.out;
  }
}

// --estimate refuses what the run itself would: a --max-memory too small for the data file's
// tables, and a --wait that is not a number of seconds.
TEST(InferCommand, EstimateRefusesWhatTheRunWouldRefuse) {
  ScratchFolder folder;
  const std::string data = std::string(KINTRACE_SHARED_DATA_DIR) + "/DREAM4_size100_3.all.p1.dat";
  struct Case {
    std::vector<std::string> options;
    const char* expected;
  };
  const Case cases[] = {
      {{"--max-memory", "1M"}, "more than the 0.0 MiB left under the --max-memory limit of 1.0 MiB"},
      {{"--wait", "nan"}, "kintrace-cli: --wait: expected a number of seconds from 0 to"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"infer", data, "--estimate"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const Invocation run = runCli(folder.path(), arguments);
    EXPECT_EQ(run.status, 2) << c.options[0] << ": " << run.err;
    EXPECT_TRUE(contains(run.err, c.expected)) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// The summary names the new files, the progress gives the time left after each iteration, and
// --stability on two time courses says why it does nothing.
TEST(InferCommand, ShowsTheTimeLeftAndExplainsAStabilityItCannotCompute) {
  ScratchFolder folder;
  const Invocation run = runCli(folder.path(), {"infer", examplePath.string(), "--stability"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.err, "iteration 1 of at most 100, objective")) << run.err;
  EXPECT_TRUE(contains(run.err, " s left\n")) << run.err;
  EXPECT_TRUE(contains(run.err, "note: stability needs at least 3 time courses")) << run.err;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "GRN.stability.tsv"));
  EXPECT_TRUE(contains(run.out, "Data file SHA-256: ")) << run.out;
}

TEST(InferCommand, DefaultsToTheWorkingFolderAndQuietShowsNoProgress) {
  ScratchFolder folder;
  const Invocation run = runCli(folder.path(), {"infer", examplePath.string(), "--quiet"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (const char* name : resultFileNames) {
    EXPECT_EQ(std::filesystem::exists(folder.path() / name), !writtenOnlyOnRequest(name)) << name;
  }

  // The defaults of the three numbers are those of a run with them given explicitly.
  std::filesystem::create_directory(folder.path() / "explicit");
  const Invocation given =
      runCli(folder.path(),
             {"infer", examplePath.string(), "--quiet", "--output-dir", "explicit", "--lambda",
              "0.0", "--link-threshold", "0.000001", "--coexpression-threshold", "0.3"});
  ASSERT_EQ(given.status, 0) << given.err;
  for (const char* name : resultFileNames) {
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
  // (blocked/Kentrace.log is the folder put there, so no file may take its name.)
  for (const char* name : resultFileNames) {
    EXPECT_FALSE(std::filesystem::exists(folder.path() / name)) << name;
    EXPECT_FALSE(std::filesystem::is_regular_file(folder.path() / "blocked" / name)) << name;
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
        Failure{"UnknownSolver", {examplePath.string(), "--solver", "rowspace"}, 2, "--solver"},
        Failure{"LogCannotBeWritten",
                {examplePath.string(), "--output-dir", "blocked"},
                1,
                "kintrace-cli: "}),
    [](const ::testing::TestParamInfo<Failure>& row) { return std::string(row.param.name); });

// Holds the lock of `folder` as another run would: an exclusive flock on its lock file (not
// inherited by the programs the test starts, which would otherwise hold it too).
class HeldFolderLock {
 public:
  explicit HeldFolderLock(const std::filesystem::path& folder)
      : descriptor_(::open((folder / ".kintrace.lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644)) {
    EXPECT_GE(descriptor_, 0);
    EXPECT_EQ(::flock(descriptor_, LOCK_EX | LOCK_NB), 0);
  }
  ~HeldFolderLock() { release(); }
  void release() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
  }

 private:
  int descriptor_;
};

// Values outside their meaningful range run as given, each with one warning line on stderr; a
// value at the edge of its range draws none.
TEST(InferCommand, OutOfRangeParametersWarnAndStillRun) {
  ScratchFolder folder;
  const Invocation run =
      runCli(folder.path(), {"infer", examplePath.string(), "--quiet", "--lambda", "-5",
                             "--link-threshold", "-1", "--coexpression-threshold", "7"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("warning: Lambda -5 is below 0"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("warning: link threshold -1 is below 0"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("warning: co-expression threshold 7 is outside 0 to 1"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "GRN.dat"));

  const Invocation inRange = runCli(folder.path(), {"infer", examplePath.string(), "--quiet",
                                                    "--coexpression-threshold", "1"});
  ASSERT_EQ(inRange.status, 0) << inRange.err;
  EXPECT_EQ(inRange.err, "");
}

// While another run holds the folder, --no-wait ends at once (exit 1, nothing written); without it
// the run says that it waits and finishes once the other run is gone.
TEST(InferCommand, BusyOutputFolderEndsAtOnceWithNoWaitAndIsWaitedForOtherwise) {
  ScratchFolder folder;
  HeldFolderLock other(folder.path());
  const Invocation refused = runCli(folder.path(), {"infer", examplePath.string(), "--no-wait"});
  EXPECT_EQ(refused.status, 1);
  const std::string holder = "another run (process " + std::to_string(::getpid()) + ")";
  EXPECT_TRUE(contains(refused.err, "kintrace-cli: " + holder + " is writing into .;"))
      << refused.err;
  EXPECT_EQ(refused.out, "");
  for (const char* name : {"Kentrace.log", "Kentrace.running.log", "CC.dat", "GRN.dat"}) {
    EXPECT_FALSE(std::filesystem::exists(folder.path() / name)) << name;
  }

  // A run that may wait gives up after its time, naming the holder.
  const auto start = std::chrono::steady_clock::now();
  const Invocation timedOut =
      runCli(folder.path(), {"infer", examplePath.string(), "--wait", "0.5", "--quiet"});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(timedOut.status, 1);
  EXPECT_TRUE(contains(timedOut.err, "kintrace-cli: another run is writing into .; waiting up "
                                     "to 0.5 s for it to finish"))
      << timedOut.err;
  EXPECT_TRUE(contains(timedOut.err, "kintrace-cli: " + holder +
                                         " is still writing into . after 0.5 s of waiting;"))
      << timedOut.err;
  for (const char* name : {"Kentrace.log", "Kentrace.running.log", "CC.dat", "GRN.dat"}) {
    EXPECT_FALSE(std::filesystem::exists(folder.path() / name)) << name;
  }
  for (const char* wait : {"-1", "nan", "inf", "x"}) {
    const Invocation badWait = runCli(folder.path(), {"infer", examplePath.string(), "--wait", wait});
    EXPECT_EQ(badWait.status, 2) << wait << ": " << badWait.err;
    EXPECT_TRUE(contains(badWait.err, "--wait")) << badWait.err;
  }

  auto waiting = std::async(std::launch::async, [&] {
    return runCli(folder.path(), {"infer", examplePath.string(), "--output-dir", ".", "--quiet"});
  });
  // The waiting run writes its notice to stderr (captured in cli.err) before it blocks.
  bool announced = false;
  for (int poll = 0; poll < 6000 && !announced; ++poll) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    announced = contains(readWholeFile(folder.path() / "cli.err"), "for it to finish");
  }
  EXPECT_TRUE(announced);
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  other.release();
  const Invocation waited = waiting.get();
  EXPECT_EQ(waited.status, 0) << waited.err;
  EXPECT_TRUE(contains(waited.err, "kintrace-cli: another run is writing into .; waiting up to "
                                   "600 s for it to finish (--wait SECONDS sets the time, "
                                   "--no-wait ends at once)\n"))
      << waited.err;
  for (const char* name : resultFileNames) {
    EXPECT_EQ(std::filesystem::exists(folder.path() / name), !writtenOnlyOnRequest(name)) << name;
  }
}

// A thread that the system refuses (a process limit of 1 for the user running the program) ends
// the program with a message and exit status 1, not an abort. Root is not held to the limit, so as
// root the program runs as the unprivileged user "nobody" (uid 65534) in a folder open to it.
TEST(InferCommand, RefusedThreadEndsWithAMessage) {
  ScratchFolder folder;
  std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
  const std::filesystem::path errFile = folder.path() / "limited.err";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(77);
    const rlimit one{1, 1};
    if (::setrlimit(RLIMIT_NPROC, &one) != 0) ::_exit(77);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (err < 0 || ::dup2(err, STDERR_FILENO) < 0 || ::chdir(folder.path().c_str()) != 0) {
      ::_exit(78);
    }
    ::execl(KINTRACE_CLI_PATH, KINTRACE_CLI_PATH, "infer", examplePath.c_str(), "--threads", "4",
            "--quiet", static_cast<char*>(nullptr));
    ::_exit(79);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot run as an unprivileged user here";
  if (WEXITSTATUS(status) == 79) GTEST_SKIP() << "the program cannot be started as that user";
  ASSERT_NE(WEXITSTATUS(status), 78);
  const std::string err = readWholeFile(errFile);
  EXPECT_EQ(WEXITSTATUS(status), 1) << err;
  EXPECT_TRUE(contains(err, "kintrace-cli: cannot run on " + examplePath.string() +
                                ": the system refused to start a thread"))
      << err;
  for (const char* name : resultFileNames) {
    EXPECT_FALSE(std::filesystem::exists(folder.path() / name)) << name;
  }
}

}  // namespace
}  // namespace kintrace
