// The exit status tells the truth: output that could not be written fails the command, options
// that are not finite numbers are refused, and a run that stops keeps the earlier results.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "output/file_formats.h"
#include "run_cli.h"

namespace {

const char* const exampleFile = KINTRACE_SOURCE_DIR "/examples/two_time_courses.dat";
using kintrace::resultFileNames;

// Where the child's stdout goes.
enum class Stdout { DevNull, FullDevice, Closed };

// A data file of `genes` genes and no input row in `blocks` blocks of `points` time points, the
// values varying with gene, block and point so that no decomposition is degenerate.
std::string generatedDataFile(int genes, int blocks, int points) {
  std::string text = "x\n" + std::to_string(blocks) + "\nx\n" + std::to_string(genes) + "\nx\n" +
                     std::to_string(blocks * points) + "\nx\n0\nx\n";
  for (int g = 1; g <= genes; ++g) text += "g" + std::to_string(g) + "\n";
  text += "x\n";
  for (int row = 1; row < genes; ++row) {
    for (int column = 1; column < genes; ++column) text += column == 1 ? "0" : " 0";
    text += "\n";
  }
  for (int b = 1; b <= blocks; ++b) {
    text += "D\nx\nx\n" + std::to_string(genes) + " " + std::to_string(points) + "\nx\n";
    for (int p = 0; p < points; ++p) text += std::to_string(p) + (p + 1 < points ? " " : "\n");
    text += "x\n1\nx\n";
    for (int g = 1; g <= genes; ++g) {
      for (int p = 0; p < points; ++p) {
        text += std::to_string(((g * 7 + b * 3 + p * 5) % 17) / 10.0) + (p + 1 < points ? " " : "\n");
      }
    }
  }
  return text + "END\n";
}

struct ChildRun {
  int status = -1;
  double seconds = 0.0;
  std::string err;
};

class TruthfulExit : public CliTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(path("run"));
    ASSERT_EQ(run({"infer", exampleFile, "--output-dir", path("run").string(), "--quiet"}).status,
              0);
    for (const char* name : resultFileNames) before_.push_back(readWholeFile(path("run") / name));
  }

  void expectEarlierResultsKept() const {
    for (std::size_t f = 0; f < before_.size(); ++f) {
      EXPECT_EQ(readWholeFile(path("run") / resultFileNames[f]), before_[f]) << resultFileNames[f];
    }
  }

  // Runs kintrace-cli with `arguments`, stdout on /dev/null, /dev/full or closed, stderr to a
  // file, and its address space limited to `addressSpaceBytes` when that is not 0.
  ChildRun runWithStdout(const std::vector<std::string>& arguments, Stdout out,
                         rlim_t addressSpaceBytes = 0) const {
    const std::string errPath = path("stderr.txt").string();
    std::vector<std::string> argv = {KINTRACE_CLI};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
      const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(err, 2);
      if (out == Stdout::Closed) {
        ::close(1);
      } else {
        ::dup2(::open(out == Stdout::FullDevice ? "/dev/full" : "/dev/null", O_WRONLY), 1);
      }
      if (addressSpaceBytes != 0) {
        const rlimit limit{addressSpaceBytes, addressSpaceBytes};
        ::setrlimit(RLIMIT_AS, &limit);
      }
      ::execv(pointers[0], pointers.data());
      ::_exit(127);
    }
    ChildRun result;
    int raw = 0;
    if (child > 0 && ::waitpid(child, &raw, 0) == child) {
      result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    result.err = readWholeFile(errPath);
    return result;
  }

  std::vector<std::string> before_;
};

// Every subcommand that reports on stdout fails when the report cannot be written: on a full
// device (the error shows when the buffer is flushed) and with stdout closed. The run's result
// files themselves are written: only the report was lost, and the status says so.
TEST_F(TruthfulExit, LostStdoutFailsEverySubcommand) {
  writeFileBytes(path("gold.tsv"),
                 "\tgeneA\tgeneB\tgeneC\ngeneA\t0\t1\t0\ngeneB\t1\t0\t0\ngeneC\t0\t0\t0\n");
  writeFileBytes(path("table.csv"), "Time,g1,g2\n0,1,2\n1,2,3\n2,3,1\n");
  const std::string runFolder = path("run").string();
  const std::vector<std::vector<std::string>> commands = {
      {"infer", exampleFile, "--output-dir", runFolder, "--quiet"},
      {"import", path("table.csv").string(), "-o", path("table.dat").string()},
      {"export", runFolder, "--data", exampleFile, "-o", path("exported").string()},
      {"evaluate", runFolder + "/GRN.dat", path("gold.tsv").string()},
      {"--help"},
      {"--version"},
  };
  for (const std::vector<std::string>& command : commands) {
    for (const Stdout out : {Stdout::FullDevice, Stdout::Closed}) {
      SCOPED_TRACE(command.front() + (out == Stdout::Closed ? " (closed)" : " (/dev/full)"));
      const ChildRun result = runWithStdout(command, out);
      EXPECT_EQ(result.status, 1) << result.err;
      EXPECT_NE(result.err.find("kintrace-cli: standard output could not be written"),
                std::string::npos)
          << result.err;
    }
  }
}

// The same commands with stdout on a file succeed and leave their report there, so the failures
// above come from the lost stdout alone.
TEST_F(TruthfulExit, WrittenStdoutSucceeds) {
  const CliResult result = run({"infer", exampleFile, "--output-dir", path("run").string(),
                                "--quiet", "--max-memory", "2GiB"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Datasets: 2"), std::string::npos) << result.out;
  expectEarlierResultsKept();  // the same run gives the same bytes
}

struct RefusedCase {
  const char* name;
  std::vector<std::string> options;
  int status;
  std::string words;  // part of stderr
};

// Options whose value cannot give a sound run are refused before anything is written, and a
// Lambda whose term overflows ends the run naming Lambda as the cause; the earlier results stay.
TEST_F(TruthfulExit, UnsoundOptionsAreRefusedAndKeepTheResults) {
  const std::vector<RefusedCase> cases = {
      {"NaN link threshold", {"--link-threshold", "nan"}, 2, "--link-threshold: Value nan is not"},
      {"NaN co-expression threshold", {"--coexpression-threshold", "nan"}, 2, "Value nan is not"},
      {"infinite co-expression threshold",
       {"--coexpression-threshold", "inf"},
       2,
       "Value inf is not a finite number"},
      {"NaN Lambda", {"--lambda", "nan"}, 2, "--lambda: Value nan is not a finite number"},
      {"infinite Lambda", {"--lambda", "-inf"}, 2, "--lambda: Value -inf is not"},
      {"Lambda beyond double precision", {"--lambda", "1e999"}, 2, "Value 1e999 is not"},
      {"memory size that is no size", {"--max-memory", "lots"}, 2, "lots is not a memory size"},
      {"memory size of an unknown unit", {"--max-memory", "4X"}, 2, "4X is not a memory size"},
      {"Lambda whose term overflows",
       {"--lambda", "1e308"},
       1,
       "Lambda 1e+308 times the consensus links passes the range of double precision"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = {"infer", exampleFile, "--output-dir",
                                          path("run").string(), "--quiet"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const auto started = std::chrono::steady_clock::now();
    const CliResult result = run(arguments);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
              30.0);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_NE(result.err.find(c.words), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("data file's values may be too large"), std::string::npos)
        << result.err;
    expectEarlierResultsKept();
  }
}

// An empty --output-dir is refused rather than taken for the working directory, and a folder
// name is shown with its control characters (C0, ESC, C1 in either form) escaped.
TEST_F(TruthfulExit, OutputFolderNamesAreCheckedAndShownSafely) {
  const CliResult empty = run({"infer", exampleFile, "--output-dir", "", "--quiet"});
  EXPECT_EQ(empty.status, 2);
  EXPECT_NE(empty.err.find("--output-dir is empty"), std::string::npos) << empty.err;
  EXPECT_FALSE(std::filesystem::exists(path("Kentrace.log")));

  const std::string hostile = path("x\x1B[2J\xC2\x9B\x9B" "y").string();
  const CliResult shown = run({"infer", exampleFile, "--output-dir", hostile, "--quiet"});
  EXPECT_EQ(shown.status, 2);
  EXPECT_NE(shown.err.find("x\\x1B[2J\\xC2\\x9B\\x9By does not exist"), std::string::npos)
      << shown.err;
  for (const char c : shown.err) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_FALSE((byte < 0x20 && c != '\n') || (byte >= 0x80 && byte <= 0x9F)) << shown.err;
  }
}

// A folder where the log of a failed run would be is not ours: a successful run leaves it, says so
// in a warning, and still succeeds with its results in place.
TEST_F(TruthfulExit, AFolderAtTheFailedLogIsAWarningNotAFailure) {
  std::filesystem::create_directories(path("run/Kentrace.failed.log/inside"));
  std::filesystem::remove(path("run/GRN.dat"));
  const CliResult result =
      run({"infer", exampleFile, "--output-dir", path("run").string(), "--quiet"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("warning: " + path("run/Kentrace.failed.log").string() +
                            " is a folder, not the log of an earlier failed run"),
            std::string::npos)
      << result.err;
  EXPECT_TRUE(std::filesystem::is_directory(path("run/Kentrace.failed.log/inside")));
  expectEarlierResultsKept();  // the same run wrote the same bytes, GRN.dat again included
}

// Values that made the LP library abort the whole program are refused at their line, quickly, and
// the earlier results stay: log2 levels at the bottom of the double range and a prior link of
// 1e308 in a 100-gene file.
TEST_F(TruthfulExit, ValuesTheSolversCannotTakeAreRefused) {
  std::string hundredGenes = generatedDataFile(100, 2, 3);
  const std::size_t priorRow = hundredGenes.find("x\n0 0 0") + 2;  // the first prior-link row
  hundredGenes.replace(priorRow, 1, "1e308");
  struct Case {
    const char* name;
    std::string file;
    std::string words;
  };
  const Case cases[] = {
      {"levels of -1074 in an input row",
       "x\n2\nx\n2\nx\n6\nx\n2\nx\ng0\ng1\nx\n0 0 0\n0 0 0\n0 0 0\nD\nx\nx\n2 3\nx\n0 1 2\nx\n1\n"
       "x\n0.153 2.538 2.588\n2.504 0.104 -2.041\n-2.774 2.182 1.912\n-0.110 -0.670 0.108\nD\nx\n"
       "x\n2 3\nx\n0 1 2\nx\n1\nx\n0.521 -0.139 1.830\n1.949 -2.564 -1.728\n0.135 -0.505 1.204\n"
       "-1074 -1074 0.5\nEND\n",
       ", line 41: expected log2 levels of at least -1022 in row 4 of dataset block 2 (3 numbers), "
       "found -1074 as value 1"},
      {"a prior link of 1e308 among 100 genes", hundredGenes,
       ", line 111: expected prior links of magnitude at most 1e6 in row 1 of the prior links (99 "
       "numbers), found 1e+308 as link 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFileBytes(path("solver.dat"), c.file);
    const ChildRun result = runWithStdout(
        {"infer", path("solver.dat").string(), "--output-dir", path("run").string(), "--quiet"},
        Stdout::DevNull);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find(path("solver.dat").string() + c.words), std::string::npos)
        << result.err;
    EXPECT_LT(result.seconds, 20.0);
    expectEarlierResultsKept();
  }
}

struct MemoryCase {
  const char* name;
  int genes, blocks, points;
  std::vector<std::string> options;
  rlim_t addressSpaceBytes;
  int status;
  std::string words;
};

// A run whose tables or programme workspaces would not fit under its limits stops at once with the
// estimate and the limit, before it allocates them; a file of many tiny blocks is refused at its
// header line. The earlier results stay.
TEST_F(TruthfulExit, RunsBeyondTheirMemoryStopAtOnce) {
  constexpr rlim_t mebibyte = 1024 * 1024;
  const std::vector<MemoryCase> cases = {
      {"400 genes in 410 blocks of 2 points", 400, 410, 2, {}, 1024 * mebibyte, 2,
       ", line 2: expected a number of datasets of at most 256 (each is one time course), found "
       "410"},
      // The tableau form: (4 x 200 + 4) x 400^2 + 2 x 400^2 + 400 x (800 - 200) + 2 x 400 x 400
      // doubles, 988.1 MiB, and a little for each dataset's bookkeeping.
      {"400 genes in 200 blocks under RLIMIT_AS", 400, 200, 2, {"--solver", "tableau"},
       512 * mebibyte, 2,
       ", line 8: the header's counts (200 datasets, 400 genes, 400 experiments, 0 input rows) "
       "need 988.2 MiB for the run's tables, more than the"},
      {"400 genes in 200 blocks under --max-memory", 400, 200, 2,
       {"--max-memory", "256M", "--solver", "tableau"}, 0, 2,
       "MiB left under the --max-memory limit of 256.0 MiB"},
      // The row-space form (auto's with 400 genes): one N x N matrix a dataset and the row-space
      // columns, (200 + 4) x 400^2 + 2 x 400^2 + 400 x 600 + 2 x 400 x 400 + 400 x 400 doubles,
      // 257.0 MiB.
      {"400 genes in 200 blocks, row-space, under --max-memory", 400, 200, 2,
       {"--max-memory", "128M"}, 0, 2,
       ", line 8: the header's counts (200 datasets, 400 genes, 400 experiments, 0 input rows) "
       "need 257.0 MiB for the run's tables, more than the"},
      // Z = 98 of 100 (2 rows decomposed), n = 2 x 98 + 2 x 100 = 396: per thread 3 x 102 x 397
      // doubles and 4 x 497 ints, 0.93 MiB; 6 x 100^2 doubles; 0.46 + 64 x 0.93 = 60.3 MiB.
      {"programme workspaces of 64 threads", 100, 2, 3,
       {"--max-memory", "40M", "--threads", "64"}, 0, 1,
       "the joint stage needs 60.3 MiB more: 0.5 MiB for its tables (6 matrices of 100 x 100) and "
       "0.9 MiB for the row programmes of each of 64 threads, more than the"},
      // The stacks of the 63 threads beside the first alone reserve 504 MiB of address space
      // (8 MiB each, glibc's default under the default 8 MiB stack limit).
      {"64 threads under an address space of 256 MiB", 100, 2, 3, {"--threads", "64"},
       256 * mebibyte, 1,
       "64 threads: each of the 63 threads a run starts beside its own reserves 8.0 MiB of "
       "address space for its stack (its heap may take more), 504.0 MiB in all, more than the"},
  };
  for (const MemoryCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = path("big.dat");
    writeFileBytes(file, generatedDataFile(c.genes, c.blocks, c.points));
    std::vector<std::string> arguments = {"infer", file.string(), "--output-dir",
                                          path("run").string(), "--quiet"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ChildRun result = runWithStdout(arguments, Stdout::DevNull, c.addressSpaceBytes);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_NE(result.err.find(c.words), std::string::npos) << result.err;
    EXPECT_LT(result.seconds, 20.0);
    expectEarlierResultsKept();
  }
}

}  // namespace
