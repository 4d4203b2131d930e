// kintrace-cli import, run as a user runs it.
#include <cmath>

#include "engine/data_file_reader.h"
#include "run_cli.h"

namespace {

using kintrace::DataFileReader;
using kintrace::DatasetBlock;
using kintrace::Status;

// The header of a data file as the reader gives it: counts, names and prior links.
struct HeaderRead : kintrace::DataFileHeader {
  kintrace::Matrix priorLinks;
};

const std::filesystem::path sharedData = KINTRACE_SHARED_DATA_DIR;

// Reads every block of a data file with the program's reader; fails the test on a read error.
std::vector<DatasetBlock> readAllBlocks(const std::filesystem::path& file, HeaderRead& run) {
  DataFileReader reader;
  std::vector<DatasetBlock> blocks;
  Status status = reader.open(file);
  if (status.ok()) status = reader.readHeader(run, run.priorLinks);
  // Each pass reads one block; the loop ends at the END line or on a failure.
  while (status.ok()) {
    DatasetBlock block;
    bool blockRead = false;
    status = reader.readDatasetBlock(block, blockRead);
    if (!blockRead) break;
    blocks.push_back(std::move(block));
  }
  EXPECT_TRUE(status.ok()) << status.message();
  return blocks;
}

class ImportCommand : public CliTest {};

TEST_F(ImportCommand, Dream4TablesBecomeADataFileTheReaderAccepts) {
  const std::filesystem::path table =
      sharedData / "sources/dream4_timeseries_and_gold/insilico_size10_1_timeseries.tsv";
  const std::filesystem::path converted = sharedData / "DREAM4_size10_1.dat";
  if (!std::filesystem::exists(table) || !std::filesystem::exists(converted)) {
    GTEST_SKIP() << "shared DREAM4 data not present";
  }
  // Default: linear values, a constant input row added.
  CliResult result = run({"import", table.string(), "--times", "0:50:1000", "-o",
                          path("dream.dat").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  HeaderRead imported;
  std::vector<DatasetBlock> blocks = readAllBlocks(path("dream.dat"), imported);
  EXPECT_EQ(imported.geneCount, 10);
  EXPECT_EQ(imported.inputCount, 1);
  EXPECT_EQ(imported.declaredExperimentCount, 105);
  ASSERT_EQ(blocks.size(), 5u);
  EXPECT_EQ(blocks[4].timePoints.back(), 1000.0);
  EXPECT_EQ(blocks[0].rawRows(1, 1), std::log2(0.6665114));  // first value of the table

  // The imported file runs through the whole pipeline: infer, export, evaluate.
  std::filesystem::create_directories(path("run"));
  result = run({"infer", path("dream.dat").string(), "--output-dir", path("run").string(),
                "--quiet"});
  ASSERT_EQ(result.status, 0) << result.err;
  result = run({"export", path("run").string(), "--data", path("dream.dat").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readWholeFile(path("run/GRN.edges.tsv")).rfind("source\ttarget\tweight", 0), 0u);
  result = run({"evaluate", path("run/GRN.dat").string(),
                (sharedData / "DREAM4_size10_1.gold.tsv").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("true_links\t15\n"), std::string::npos) << result.out;

  // Without the constant row the file must agree with the shared conversion of the same table,
  // made by an independent script (which writes 12 significant digits).
  result = run({"import", table.string(), "--times", "0:50:1000", "--no-constant-input", "-o",
                path("dream_p0.dat").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  HeaderRead mine, theirs;
  std::vector<DatasetBlock> mineBlocks = readAllBlocks(path("dream_p0.dat"), mine);
  std::vector<DatasetBlock> theirBlocks = readAllBlocks(converted, theirs);
  ASSERT_EQ(mine.inputCount, 0);
  ASSERT_EQ(mineBlocks.size(), theirBlocks.size());
  for (std::size_t k = 0; k < mineBlocks.size(); ++k) {
    ASSERT_EQ(mineBlocks[k].timePoints, theirBlocks[k].timePoints);
    for (int i = 1; i <= 10; ++i) {
      for (int j = 1; j <= 21; ++j) {
        const double theirValue = theirBlocks[k].rawRows(i, j);
        EXPECT_NEAR(mineBlocks[k].rawRows(i, j), theirValue, 1e-10 * std::fabs(theirValue) + 1e-11)
            << "course " << k + 1 << ", gene " << i << ", point " << j;
      }
    }
  }
}

TEST_F(ImportCommand, BadInputExitsWithStatusTwoNamingTheCellAndWritesNothing) {
  writeFileBytes(path("t.csv"), "Time,A,B\n0,1,2\n10,2,x\n");
  CliResult result = run({"import", path("t.csv").string(), "-o", path("out.dat").string()});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("t.csv, line 3, column 3 (B): \"x\" is not a number"),
            std::string::npos)
      << result.err;
  EXPECT_FALSE(std::filesystem::exists(path("out.dat")));

  result = run({"import", path("t.csv").string(), "--scale", "ln", "-o", path("out.dat").string()});
  EXPECT_EQ(result.status, 2);
}

TEST_F(ImportCommand, InputColumnsLog2ScaleAndPriorTable) {
  writeFileBytes(path("a.tsv"), "Time\tA\tB\tdrug\n0\t-1\t0.5\t0\n5\t1\t2\t1\n");
  writeFileBytes(path("prior.tsv"), "A\tB\n0\t1\n0\t0\n");
  CliResult result = run({"import", path("a.tsv").string(), "--inputs", "drug", "--scale",
                          "log2", "--prior", path("prior.tsv").string(), "-o",
                          path("a.dat").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  HeaderRead imported;
  std::vector<DatasetBlock> blocks = readAllBlocks(path("a.dat"), imported);
  EXPECT_EQ(imported.inputCount, 1);  // the drug column only: no constant row
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].rawRows(1, 1), -1.0);  // log2 values written as they are
  EXPECT_EQ(blocks[0].rawRows(2, 2), 2.0);
  EXPECT_EQ(blocks[0].rawRows(3, 2), 1.0);  // the drug input row
  EXPECT_EQ(imported.priorLinks(1, 2), 1.0);  // B -> A fixed
  EXPECT_EQ(imported.priorLinks(2, 1), 0.0);
}

// Names with apostrophes, quotes, blanks, commas, slashes and non-ASCII letters read back as
// themselves (cut to 9 bytes at a character boundary), and the file runs through infer.
TEST_F(ImportCommand, AwkwardNamesReadBackAsThemselves) {
  writeFileBytes(path("names.csv"),
                     "Time,'quoted,\"say \"\"hi\"\"\",two words,a/b,G\xC3\xA8ne,"
                     "\xC3\x84\xC3\x96\xC3\x9C\xC3\x84\xC3\x96,it's\n"
                     "0,1,2,3,4,5,6,7\n1,2,3,4,5,6,7,8\n2,3,1,2,5,4,8,6\n");
  CliResult result = run({"import", path("names.csv").string(), "-o", path("names.dat").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  HeaderRead imported;
  readAllBlocks(path("names.dat"), imported);
  const std::vector<std::string> expected = {
      "'quoted  ", "say \"hi\" ", "two words", "a/b      ", "G\xC3\xA8ne    ",
      // Five two-byte letters: the ninth byte would split the fifth, so four are kept.
      "\xC3\x84\xC3\x96\xC3\x9C\xC3\x84 ", "it's     ", "constant "};
  ASSERT_EQ(imported.names.size(), expected.size());
  for (std::size_t v = 0; v + 1 < expected.size(); ++v) {
    EXPECT_EQ(imported.names[v], expected[v]) << v;
  }
  std::filesystem::create_directories(path("run"));
  result =
      run({"infer", path("names.dat").string(), "--output-dir", path("run").string(), "--quiet"});
  EXPECT_EQ(result.status, 0) << result.err;
}

// Options that CLI11 would let through as numbers but that are not finite are refused.
TEST_F(ImportCommand, NonFiniteOrHugeNumbersOnTheCommandLineAreRefused) {
  writeFileBytes(path("t.tsv"), "A\tB\n1\t2\n2\t3\n");
  struct Case {
    std::vector<std::string> options;
    const char* expected;
  };
  const Case cases[] = {
      {{"--times", "0:1e-300:1"}, "more than 1000000 time points"},
      {{"--times", "0:1:inf"}, "is not a number"},
      // A floor becomes a log2 level of the file: from 2^-1022 to 2^30, said in short form.
      {{"--times", "0,1", "--floor", "inf"},
       "--floor: expected a number from 2^-1022 (2.2e-308) to 2^30 (1073741824), found inf\n"},
      {{"--times", "0,1", "--floor", "nan"}, "--floor: expected a number from 2^-1022"},
      {{"--times", "0,1", "--floor", "0"},
       "--floor: expected a number from 2^-1022 (2.2e-308) to 2^30 (1073741824), found 0\n"},
      {{"--times", "0,1", "--floor", "1e308"}, "to 2^30 (1073741824), found 1e+308\n"},
      // An empty item of a list of times is a slip, not a separator.
      {{"--times", "0,,1"}, "--times: sampling times \"0,,1\": item 2 is empty"},
      {{"--times", "0,1,"}, "item 3 is empty"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"import", path("t.tsv").string(), "-o",
                                          path("t.dat").string()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const CliResult result = run(arguments);
    EXPECT_EQ(result.status, 2) << c.options[1];
    EXPECT_NE(result.err.find(c.expected), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(path("t.dat")));
  }
}

// More time courses than a data file may hold are refused as a bad input before anything is
// written (not by the read-back check of the file written).
TEST_F(ImportCommand, MoreTimeCoursesThanADataFileHoldsAreRefusedBeforeWriting) {
  std::string table = "Time\tA\tB\n";
  for (int course = 0; course < 257; ++course) table += "0\t1\t2\n1\t2\t3\n\n";
  writeFileBytes(path("many.tsv"), table);
  const CliResult result =
      run({"import", path("many.tsv").string(), "-o", path("many.dat").string()});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("many.tsv: 257 time courses so far, more than the 256 a data file "
                            "may hold"),
            std::string::npos)
      << result.err;
  for (const auto& entry : std::filesystem::directory_iterator(path("many.tsv").parent_path())) {
    EXPECT_EQ(entry.path().filename().string().find("many.dat"), std::string::npos)
        << entry.path();
  }
}

}  // namespace
