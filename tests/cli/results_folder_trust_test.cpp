// export and evaluate on the folder of a real run that a shared folder, a stopped run or a hostile
// user has changed: they use only the files the run record vouches for, and no file blocks them.
#include <sys/stat.h>

#include <functional>

#include "run_cli.h"

namespace {

namespace fs = std::filesystem;

// The macro must expand to a string literal, because the path is built by joining adjacent
// literals at compile time.
const char* const kExample = KINTRACE_SOURCE_DIR "/examples/two_time_courses.dat";
const char* const kGold =
    "\tgeneA\tgeneB\tgeneC\ngeneA\t0\t1\t0\ngeneB\t1\t0\t0\ngeneC\t0\t0\t0\n";

// The real inference runs once, in SetUp, into a folder that no case changes. The cases damage
// copies of it, so they all start from the same files and record.
class ResultsFolderTrust : public CliTest {
 protected:
  void SetUp() override {
    fs::create_directories(path("pristine"));
    const CliResult inferred =
        run({"infer", kExample, "--output-dir", path("pristine").string(), "--quiet"});
    // A fatal failure here makes GoogleTest skip the test body, so the cases never run on an
    // incomplete set.
    ASSERT_EQ(inferred.status, 0) << inferred.err;
    writeFileBytes(path("gold.tsv"), kGold);
  }
};

// A stability table of the run's layout in which every link has share 1.
std::string everyLinkStable(const std::string& networkTable) {
  // The header is copied as it is. Each later row keeps its label and gets one "\t1" per tab, so
  // "geneA\t0\t0.8\t0" becomes "geneA\t1\t1\t1". A row without a tab is kept whole and gets no
  // cells.
  std::string table;
  std::istringstream lines(networkTable);
  std::string line;
  for (bool header = true; std::getline(lines, line); header = false) {
    if (header) {
      table += line + '\n';
      continue;
    }
    const std::size_t name = line.find('\t');
    table += line.substr(0, name);
    for (std::size_t at = name; at != std::string::npos; at = line.find('\t', at + 1)) table += "\t1";
    table += '\n';
  }
  return table;
}

TEST_F(ResultsFolderTrust, OnlyFilesTheRecordVouchesForAreUsed) {
  // Removing first lets the same helper replace a file of the run or plant a new name: mkfifo
  // fails on an existing path, while fs::remove accepts a missing one. The ASSERT leaves only this
  // lambda, not the test.
  const auto fifo = [](const fs::path& at) {
    fs::remove(at);
    ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
  };
  const struct Case {
    const char* name;
    std::function<void(const fs::path& run)> change;
    std::vector<std::string> arguments;  // "RUN" stands for the changed folder
    int status;
    std::string words;  // in stderr
  } cases[] = {
      {"planted stability table: export leaves it out",
       [](const fs::path& run) {
         writeFileBytes(run / "GRN.stability.tsv", everyLinkStable(readWholeFile(run / "GRN.tsv")));
       },
       {"export", "RUN", "--data", kExample}, 0, "GRN.stability.tsv is not used"},
      {"planted stability table: evaluate does not rank by it",
       [](const fs::path& run) {
         // The same planted file as above, but here the ranking was asked for by name, so the
         // command has to stop instead of going on without the table.
         writeFileBytes(run / "GRN.stability.tsv", everyLinkStable(readWholeFile(run / "GRN.tsv")));
       },
       {"evaluate", "RUN/GRN.dat", "GOLD", "--rank-by", "stability"}, 2,
       "GRN.stability.tsv, which does not exist"},
      {"planted link at the stability table",
       [](const fs::path& run) { fs::create_symlink(run / "GRN.tsv", run / "GRN.stability.tsv"); },
       {"export", "RUN", "--data", kExample}, 0, "GRN.stability.tsv is not used"},
      {"deviations edited after the run",
       [](const fs::path& run) {
         std::string text = readWholeFile(run / "GRN.deviation.tsv");
         // Inserting before the last byte keeps the final newline and makes the file one byte
         // longer, which the size comparison alone can detect.
         text.insert(text.size() - 1, "1");
         writeFileBytes(run / "GRN.deviation.tsv", text);
       },
       {"export", "RUN", "--data", kExample}, 2, "its size differs from the run record"},
      {"network table of another run",
       [](const fs::path& run) {
         std::string text = readWholeFile(run / "GRN.tsv");
         // Overwrites the decimal point of the first cell that starts with "0.", so "\t0.8"
         // becomes "\t098". The length stays the same, so the size still matches and only the hash
         // can tell.
         text[text.find("\t0.") + 2] = '9';
         writeFileBytes(run / "GRN.tsv", text);
       },
       {"evaluate", "RUN/GRN.dat", "GOLD"}, 2, "its SHA-256 differs from the run record"},
      {"FIFO at the deviations",
       [&](const fs::path& run) { fifo(run / "GRN.deviation.tsv"); },
       {"export", "RUN", "--data", kExample}, 2, "is a FIFO (named pipe), not a regular file"},
      {"FIFO at the time-course table",
       [&](const fs::path& run) { fifo(run / "GRN.timecourses.tsv"); },
       {"evaluate", "RUN/GRN.dat", "GOLD", "--rank-by", "support"}, 2, "is a FIFO"},
      {"FIFO at the run record",
       [&](const fs::path& run) { fifo(run / "run.json"); },
       {"export", "RUN", "--data", kExample}, 0, "run.json: it is a FIFO"},
      {"FIFO given as the data file",
       [&](const fs::path& run) { fifo(run / "data.dat"); },
       {"export", "RUN", "--data", "RUN/data.dat"}, 2, "data.dat: it is a FIFO"},
      {"FIFO at the data file's names table",
       [&](const fs::path& run) {
         // The data file itself is a good copy, so the refusal can only come from the names table
         // beside it.
         fs::copy_file(kExample, run / "data.dat");
         fifo(run / "data.dat.names.tsv");
       },
       {"export", "RUN", "--data", "RUN/data.dat"}, 2,
       "data.dat.names.tsv: it is a FIFO (named pipe), not a regular file (the names table of"},
      {"FIFO given as the gold standard",
       [&](const fs::path& run) { fifo(run / "gold.tsv"); },
       {"evaluate", "RUN/GRN.dat", "RUN/gold.tsv"}, 2, "gold.tsv: it is a FIFO"},
      {"FIFO given as the network table",
       [&](const fs::path& run) { fifo(run / "net.tsv"); },
       {"evaluate", "RUN/net.tsv", "GOLD"}, 2, "net.tsv: it is a FIFO"},
      {"a set still being put in place",
       [](const fs::path& run) {
         fs::create_directory(run / ".kintrace-run-0123456789abcdef");
         writeFileBytes(run / ".kintrace-run-0123456789abcdef" / ".complete", "GRN.tsv\n");
       },
       {"export", "RUN", "--data", kExample}, 2, "still being put in place"},
      {"no record",
       [](const fs::path& run) { fs::remove(run / "run.json"); },
       {"export", "RUN", "--data", kExample}, 0, "has no run record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case reuses this one path, so what the previous case planted must go before the fresh
    // copy is made.
    const fs::path folder = path("run");
    fs::remove_all(folder);
    fs::copy(path("pristine"), folder, fs::copy_options::recursive);
    c.change(folder);
    std::vector<std::string> arguments;
    for (std::string argument : c.arguments) {
      // Only the first three characters are replaced, so "RUN/GRN.dat" keeps its "/GRN.dat". GOLD
      // must match the whole argument.
      if (argument.rfind("RUN", 0) == 0) argument = folder.string() + argument.substr(3);
      if (argument == "GOLD") argument = path("gold.tsv").string();
      arguments.push_back(argument);
    }
    // There is no time limit on this call: a command that blocked on a FIFO would hang the test
    // here, not fail an expectation below.
    const CliResult result = run(arguments);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_NE(result.err.find(c.words), std::string::npos) << result.err;
    // export writes its three files only when it succeeds, and never a stability column from a
    // file the run did not write.
    if (arguments.front() == "export") {
      // The folder was rebuilt for this case, so an edge table left by an earlier export cannot
      // affect this check.
      EXPECT_EQ(fs::exists(folder / "GRN.edges.tsv"), c.status == 0);
      if (c.status == 0) {
        EXPECT_EQ(readWholeFile(folder / "GRN.edges.tsv").find("stability"), std::string::npos);
      }
    }
  }
}

}  // namespace
