// Hostile input files given to every subcommand that reads one: each ends with exit status 2 and a
// message naming the file and line, never with a crash, an endless read or a memory bomb. The
// peak memory of each run is measured from outside (the child's resource usage).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "network_fixture.h"
#include "run_cli.h"

namespace {

// Peak resident memory a run on a file of under 1 MB may take, whatever the file declares. The
// sanitizers' own bookkeeping adds to every run, so a sanitizer build gets more room.
#if defined(__SANITIZE_ADDRESS__)
constexpr long peakKilobytesAllowed = 400 * 1024;
#else
constexpr long peakKilobytesAllowed = 100 * 1024;
#endif

struct MeasuredRun {
  int status = -1;
  long peakKilobytes = 0;
  std::string err;
};

class HostileInput : public CliTest {
 protected:
  // Runs kintrace-cli with `arguments` and measures its peak resident memory.
  MeasuredRun runMeasured(const std::vector<std::string>& arguments) const {
    const std::string errPath = (folder_ / "stderr.txt").string();
    std::vector<std::string> argv = {KINTRACE_CLI};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      const int devNull = ::open("/dev/null", O_RDWR);
      const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(devNull, 0);
      ::dup2(devNull, 1);
      ::dup2(err, 2);
      ::execv(pointers[0], pointers.data());
      ::_exit(127);
    }
    MeasuredRun result;
    int raw = 0;
    rusage usage{};
    if (child > 0 && ::wait4(child, &raw, 0, &usage) == child) {
      result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      result.peakKilobytes = usage.ru_maxrss;
    }
    result.err = readWholeFile(errPath);
    return result;
  }
};

struct HostileCase {
  const char* name;
  std::vector<std::string> arguments;  // {file} stands for the hostile file's path
  std::string fileText;
  std::string expected;  // part of the message
};

TEST_F(HostileInput, EveryReaderRefusesWithALineAndBoundedMemory) {
  std::filesystem::create_directories(path("run"));
  writeFileBytes(path("run/GRN.dat"), smallNetworkFile);
  writeFileBytes(path("gold.tsv"), "geneA\tgeneB\tgeneC\n0\t1\t0\n-1\t0\t0\n0\t0\t0\n");
  std::string shortLines;
  for (int i = 0; i < 100000; ++i) shortLines += "1\n";
  const std::string run = path("run").string();
  const std::vector<HostileCase> cases = {
      {"26 bytes declaring 15000 genes",
       {"infer", "{file}", "--output-dir", run},
       "x\n1\nx\n15000\nx\n2\nx\n0\nx\n",
       ", line 4: expected a number of genes that the file's"},
      {"2,000,000,000 genes",
       {"infer", "{file}", "--output-dir", run},
       "x\n1\nx\n2000000000\nx\n2\nx\n0\nx\n",
       ", line 4:"},
      {"50,000,000 input rows for export",
       {"export", run, "--data", "{file}"},
       "x\n1\nx\n3\nx\n2\nx\n50000000\nx\ngeneA\ngeneB\ngeneC\n",
       ", line 8:"},
      {"50,000,000 input rows for evaluate",
       {"evaluate", path("run/GRN.dat").string(), path("gold.tsv").string(), "--data", "{file}"},
       "x\n1\nx\n3\nx\n2\nx\n50000000\nx\ngeneA\ngeneB\ngeneC\n",
       ", line 8:"},
      {"GRN.dat of 100,000 one-character lines",
       {"evaluate", "{file}", path("gold.tsv").string()},
       shortLines,
       ", line 1: 1 characters; a network of 100000 lines"},
      {"a value whose linear level overflows",
       {"infer", "{file}", "--output-dir", run},
       smallDataFile.substr(0, smallDataFile.find("0.3 0.1 0.2")) + "0.3 1024 0.2" +
           smallDataFile.substr(smallDataFile.find("0.3 0.1 0.2") + 11),
       ", line 27: expected log2 levels of at most 30 in row 2 of dataset block 1 (3 numbers), "
       "found 1024 as value 2"},
      {"raw intensities",
       {"infer", "{file}", "--output-dir", run},
       smallDataFile.substr(0, smallDataFile.find("0.1 0.2 0.3")) + "812 1530.5 977" +
           smallDataFile.substr(smallDataFile.find("0.1 0.2 0.3") + 11),
       ", line 26: expected log2 levels of at most 30 in row 1 of dataset block 1 (3 numbers), "
       "found 812 as value 1. The data file holds base-2 logarithms"},
      {"sampling times 1e-300 apart",
       {"infer", "{file}", "--output-dir", run},
       smallDataFile.substr(0, smallDataFile.find("0 1 2")) + "0 1e-300 2e-300" +
           smallDataFile.substr(smallDataFile.find("0 1 2") + 5),
       ", dataset 1: the sampling times 0 and 1e-300 are only 1e-300 apart, so the rate of "
       "change of variable 1 between them is "},
      {"escape sequences in a value",
       {"infer", "{file}", "--output-dir", run},
       smallDataFile.substr(0, smallDataFile.find("0.1 0.2 0.3")) + "0.1 \x1B]0;owned\x07 0.3" +
           smallDataFile.substr(smallDataFile.find("0.1 0.2 0.3") + 11),
       ", line 26: expected row 1 of dataset block 1 (3 numbers) (a number), found "
       "\"\\x1B]0;owned\\x07\""},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = path("hostile.txt");
    writeFileBytes(file, c.fileText);
    std::vector<std::string> arguments = c.arguments;
    for (std::string& argument : arguments) {
      if (argument == "{file}") argument = file.string();
    }
    const MeasuredRun result = runMeasured(arguments);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find(file.string() + c.expected), std::string::npos) << result.err;
    EXPECT_GT(result.peakKilobytes, 0);
    EXPECT_LT(result.peakKilobytes, peakKilobytesAllowed);
    for (const char ch : result.err) {
      EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 && ch != '\n') << result.err;
    }
  }
}

// Inputs that never end a line are refused once a line passes the limit, instead of being read
// for ever.
TEST_F(HostileInput, EndlessLinesAreRefused) {
  std::filesystem::create_directories(path("run"));
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"infer", "/dev/zero", "--output-dir", path("run").string()},
        std::vector<std::string>{"import", "/dev/zero", "-o", path("zero.dat").string()}}) {
    const MeasuredRun result = runMeasured(arguments);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find("/dev/zero, line 1: the line is longer than 64 MiB"),
              std::string::npos)
        << result.err;
  }
  EXPECT_FALSE(std::filesystem::exists(path("zero.dat")));
}

}  // namespace

namespace {

// A symbolic-link loop in place of any file a subcommand reads is named as such, not as a missing
// file.
TEST_F(HostileInput, SymbolicLinkLoopsAreNamed) {
  std::filesystem::create_symlink("loop.b", path("loop.a"));
  std::filesystem::create_symlink("loop.a", path("loop.b"));
  std::filesystem::create_directories(path("run"));
  writeFileBytes(path("run/GRN.dat"), smallNetworkFile);
  const std::string loop = path("loop.a").string();
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"infer", loop, "--output-dir", path("run").string()},
        std::vector<std::string>{"import", loop, "-o", path("out.dat").string()},
        std::vector<std::string>{"export", path("run").string(), "--data", loop},
        std::vector<std::string>{"evaluate", loop, loop}}) {
    SCOPED_TRACE(arguments.front());
    const MeasuredRun result = runMeasured(arguments);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find(loop + ": too many levels of symbolic links"), std::string::npos)
        << result.err;
  }
}

}  // namespace
