// Every subcommand that writes files refuses a target that is not a plain file (a FIFO must not
// block, a socket or folder must stay) and a target that is one of its own inputs, with exit
// status 2, a message naming the target, in bounded time, and its inputs' bytes kept.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "network_fixture.h"
#include "output/file_formats.h"
#include "run_cli.h"
#include "test_support/non_regular_entries.h"

namespace {

namespace fs = std::filesystem;
using kintrace::testing::entryKind;
using kintrace::testing::makeSpecialEntry;
using kintrace::testing::ShortScratchFolder;
using kintrace::testing::SpecialEntry;

// Far above what a refusal takes; a writer that opened a FIFO would wait for ever.
constexpr auto kBoundedTime = std::chrono::seconds(20);

class OutputTargets : public CliTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(shortFolder_.path().empty());
    fs::create_directory(at("run"));
    writeFileBytes(at("run/GRN.dat"), smallNetworkFile);
    writeFileBytes(at("data.dat"), smallDataFile);
    writeFileBytes(at("gold.tsv"), "geneA\tgeneB\tgeneC\n0\t1\t0\n-1\t0\t0\n0\t0\t0\n");
    writeFileBytes(at("t.tsv"), "Time\tA\tB\n0\t1\t2\n10\t2\t3\n20\t3\t5\n");
    writeFileBytes(at("net.roc.tsv"), smallDeviationFile);  // read as a network table
    writeFileBytes(at("d.graphml"), smallDataFile);
  }

  // Paths in a short folder, so that sockets can be bound there.
  fs::path at(const std::string& name) const { return shortFolder_.path() / name; }
  std::string arg(const std::string& name) const { return at(name).string(); }

  ShortScratchFolder shortFolder_;
};

TEST_F(OutputTargets, SpecialFilesAndInputsAreNeverWrittenOver) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string target;                       // the refused path, relative to the folder
    std::optional<SpecialEntry> plantedAs;    // planted at target before the run
    std::string expected;                     // what the message says after the target's path
  };
  const std::string fifo = ": it is a FIFO (named pipe), not a regular file";
  const std::string socket = ": it is a socket, not a regular file";
  const std::vector<Case> cases = {
      {"import onto a FIFO", {"import", arg("t.tsv"), "-o", arg("out.dat")}, "out.dat",
       SpecialEntry::Fifo, fifo},
      {"import onto a socket", {"import", arg("t.tsv"), "-o", arg("out.dat")}, "out.dat",
       SpecialEntry::Socket, socket},
      {"import onto its table", {"import", arg("t.tsv"), "-o", arg("t.tsv")}, "t.tsv", {},
       ": it is the input " + arg("t.tsv") + " of this command; choose another name"},
      {"import onto its table by another name",
       {"import", arg("t.tsv"), "-o", shortFolder_.path().string() + "/./t.tsv"}, "./t.tsv", {},
       ": it is the input " + arg("t.tsv") + " of this command; choose another name"},
      {"evaluate curves onto a FIFO",
       {"evaluate", arg("run/GRN.dat"), arg("gold.tsv"), "--curves", arg("curves")},
       "curves.pr.svg", SpecialEntry::Fifo, fifo},
      {"evaluate curves onto its network",
       {"evaluate", arg("net.roc.tsv"), arg("gold.tsv"), "--curves", arg("net")}, "net.roc.tsv",
       {}, ": it is the input " + arg("net.roc.tsv") + " of this command; choose another name"},
      {"export onto a socket", {"export", arg("run"), "--data", arg("data.dat")}, "run/GRN.sif",
       SpecialEntry::Socket, socket},
      {"export onto its data file",
       {"export", arg("run"), "--data", arg("d.graphml"), "-o", arg("d")}, "d.graphml", {},
       ": it is the input " + arg("d.graphml") + " of this command; choose another name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = shortFolder_.path() / c.target;
    if (c.plantedAs) {
      ASSERT_TRUE(makeSpecialEntry(*c.plantedAs, target));
    }
    const mode_t kindBefore = entryKind(target);
    const std::string bytesBefore = c.plantedAs ? "" : readWholeFile(target);
    const std::vector<std::string> before = {readWholeFile(at("t.tsv")),
                                             readWholeFile(at("run/GRN.dat"))};

    const auto start = std::chrono::steady_clock::now();
    const CliResult result = run(c.arguments);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kBoundedTime);

    EXPECT_EQ(result.status, 2);
    const std::string verb = c.plantedAs ? "cannot replace " : "cannot write ";
    EXPECT_NE(result.err.find(verb + target.string() + c.expected), std::string::npos)
        << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(entryKind(target), kindBefore);
    if (!c.plantedAs) {
      EXPECT_EQ(readWholeFile(target), bytesBefore);
    }
    EXPECT_EQ(before[0], readWholeFile(at("t.tsv")));
    EXPECT_EQ(before[1], readWholeFile(at("run/GRN.dat")));
    if (c.plantedAs) fs::remove(target);
  }
}

// infer into a folder where another user planted a staging folder (the mode mkdir gives, an empty
// complete mark, a notes.txt of its own): the run succeeds, the user's notes.txt stays, the planted
// folder stays and is reported. Then a FIFO at GRN.dot: the run ends with exit status 1 naming it,
// in bounded time, and the earlier set keeps its bytes.
TEST_F(OutputTargets, InferLeavesAPlantedFolderAndAFifoAlone) {
  const fs::path out = at("out");
  fs::create_directory(out);
  const fs::path planted = out / ".kintrace-run-0123456789abcdef";
  fs::create_directory(planted);
  fs::permissions(planted, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  writeFileBytes(planted / ".complete", "");
  writeFileBytes(planted / "notes.txt", "EVIL\n");
  writeFileBytes(out / "notes.txt", "mine\n");

  const CliResult first = run({"infer", arg("data.dat"), "--output-dir", out.string(), "--quiet"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(readWholeFile(out / "notes.txt"), "mine\n");
  EXPECT_EQ(readWholeFile(planted / "notes.txt"), "EVIL\n");
  EXPECT_NE(first.err.find("warning: left " + planted.string() +
                           " alone: its mode is 0755, not the 0700 a run gives it"),
            std::string::npos)
      << first.err;

  std::vector<std::string> earlier;
  // Every result file but the graph, which becomes a FIFO below.
  std::vector<std::string> kept;
  for (const char* name : kintrace::resultFileNames) {
    if (std::string_view(name) != kintrace::networkGraphFileName) kept.emplace_back(name);
  }
  for (const std::string& name : kept) earlier.push_back(readWholeFile(out / name));
  fs::remove(out / "GRN.dot");
  ASSERT_TRUE(makeSpecialEntry(SpecialEntry::Fifo, out / "GRN.dot"));
  const auto start = std::chrono::steady_clock::now();
  const CliResult second = run({"infer", arg("data.dat"), "--output-dir", out.string(), "--quiet"});
  EXPECT_LT(std::chrono::steady_clock::now() - start, kBoundedTime);
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("cannot replace " + (out / "GRN.dot").string() +
                            ": it is a FIFO (named pipe), not a regular file"),
            std::string::npos)
      << second.err;
  EXPECT_EQ(entryKind(out / "GRN.dot"), static_cast<mode_t>(S_IFIFO));
  std::size_t index = 0;
  for (const std::string& name : kept) {
    EXPECT_EQ(readWholeFile(out / name), earlier[index++]) << name;
  }
  EXPECT_TRUE(fs::exists(out / "Kentrace.failed.log"));
}

}  // namespace
