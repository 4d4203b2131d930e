// kintrace-cli export, run as a user runs it.
#include "network_fixture.h"
#include "run_cli.h"

namespace {

class ExportCommand : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    std::filesystem::create_directories(path("run"));
    writeFileBytes(path("data.dat"), smallDataFile);
    writeFileBytes(path("run/GRN.dat"), smallNetworkFile);
  }
};

TEST_F(ExportCommand, WritesEdgeListSifAndGraphmlNamedAfterTheDataFile) {
  CliResult result = run({"export", path("run").string(), "--data", path("data.dat").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readWholeFile(path("run/GRN.edges.tsv")),
            "source\ttarget\tweight\tsign\trank\n"
            "geneB\tgeneA\t0.8\t1\t1\n"
            "geneA\tgeneC\t0.5\t1\t2\n"
            "geneA\tgeneB\t-0.3\t-1\t3\n"
            "Input1\tgeneB\t0.3\t1\t3\n"
            "Input1\tgeneA\t-1e-06\t-1\t5\n");
  EXPECT_TRUE(std::filesystem::exists(path("run/GRN.sif")));
  EXPECT_TRUE(std::filesystem::exists(path("run/GRN.graphml")));
  // A folder of an earlier version has no deviations: said, and the columns above are all.
  EXPECT_NE(result.out.find("No deviation or confidence columns: " +
                            path("run/GRN.deviation.tsv").string() + " does not exist"),
            std::string::npos)
      << result.out;

  result = run({"export", path("run").string(), "--data", path("data.dat").string(),
                "--threshold", "0.4", "-o", path("strong").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readWholeFile(path("strong.sif")),
            "geneB\tactivates\tgeneA\ngeneA\tactivates\tgeneC\nInput1\n");
}

// The run's deviations beside its network add a deviation and a confidence column.
TEST_F(ExportCommand, AddsDeviationAndConfidenceWhenTheRunWroteThem) {
  writeFileBytes(path("run/GRN.deviation.tsv"), smallDeviationFile);
  CliResult result = run({"export", path("run").string(), "--data", path("data.dat").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readWholeFile(path("run/GRN.edges.tsv")),
            "source\ttarget\tweight\tsign\trank\tdeviation\tconfidence\n"
            "geneB\tgeneA\t0.8\t1\t1\t1.6\t0.5\n"
            "geneA\tgeneC\t0.5\t1\t2\t0.1\t5\n"
            "geneA\tgeneB\t-0.3\t-1\t3\t0.3\t1\n"
            "Input1\tgeneB\t0.3\t1\t3\t0\tinf\n"
            "Input1\tgeneA\t-1e-06\t-1\t5\t4\t2.5e-07\n");
  EXPECT_NE(result.out.find("Deviation and confidence of each link from " +
                            path("run/GRN.deviation.tsv").string()),
            std::string::npos)
      << result.out;

  // Deviations of another run (another size) are refused rather than paired with wrong links.
  writeFileBytes(path("run/GRN.deviation.tsv"), "\tgeneA\r\ngeneA\t0\r\n");
  std::filesystem::remove(path("run/GRN.edges.tsv"));
  result = run({"export", path("run").string(), "--data", path("data.dat").string()});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("GRN.deviation.tsv holds the deviations of 1 variables; the network "
                            "has 4"),
            std::string::npos)
      << result.err;
  EXPECT_FALSE(std::filesystem::exists(path("run/GRN.edges.tsv")));
}

// Names equal in their first 9 characters are reported naming both, and the export goes on.
// The run's support and stability tables beside its network add a column each; a link the
// support table does not list (it was below the run's threshold) gets NA.
TEST_F(ExportCommand, AddsSupportAndStabilityWhenTheRunWroteThem) {
  writeFileBytes(path("run/GRN.timecourses.tsv"), smallSupportFile);
  writeFileBytes(path("run/GRN.stability.tsv"), smallStabilityFile);
  CliResult result = run({"export", path("run").string(), "--data", path("data.dat").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readWholeFile(path("run/GRN.edges.tsv")),
            "source\ttarget\tweight\tsign\trank\tsupport\tstability\n"
            "geneB\tgeneA\t0.8\t1\t1\t1\t0.5\n"
            "geneA\tgeneC\t0.5\t1\t2\t2\t1\n"
            "geneA\tgeneB\t-0.3\t-1\t3\t2\t1\n"
            "Input1\tgeneB\t0.3\t1\t3\t1\t0.5\n"
            "Input1\tgeneA\t-1e-06\t-1\t5\tNA\t0\n");
  EXPECT_NE(result.out.find("Support of each link across the 2 time courses"), std::string::npos)
      << result.out;

  // A support table naming variables the network does not have is refused.
  writeFileBytes(path("run/GRN.timecourses.tsv"),
                 "target\tsource\tweight\tcourse 1\tcourse 2\tsupport\r\n"
                 "geneZ\tgeneA\t0.8\t0.9\t-0.1\t1\r\n");
  result = run({"export", path("run").string(), "--data", path("data.dat").string()});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("GRN.timecourses.tsv, line 2: names a variable the network does not "
                            "have"),
            std::string::npos)
      << result.err;
}

TEST_F(ExportCommand, NamesEqualWhenCutAreReported) {
  std::string text = smallDataFile;
  text.replace(text.find("geneA\n"), 6, "regulator1\n");
  text.replace(text.find("geneC\n"), 6, "regulator2\n");
  writeFileBytes(path("twins.dat"), text);
  const CliResult result =
      run({"export", path("run").string(), "--data", path("twins.dat").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("warning: genes 1 (\"regulator1\") and 3 (\"regulator2\") have the "
                            "same name when cut to 9 characters"),
            std::string::npos)
      << result.err;
}

// A threshold that is not a finite number is refused before anything is written.
TEST_F(ExportCommand, NonFiniteThresholdIsRefused) {
  const CliResult result = run(
      {"export", path("run").string(), "--data", path("data.dat").string(), "--threshold", "nan"});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("--threshold: expected a finite number"), std::string::npos)
      << result.err;
  EXPECT_FALSE(std::filesystem::exists(path("run/GRN.sif")));
}

TEST_F(ExportCommand, OverflowedFieldsStopTheExportUnlessReadAsZero) {
  writeFileBytes(path("run/GRN.dat"),
                 "  0.000000**********  0.000000  0.000000\r\n"
                 " -0.300000  0.000000  0.000000  0.000000\r\n"
                 "  0.000000  0.000000  0.000000  0.000000\r\n"
                 "  0.000000  0.000000  0.000000  0.000000\r\n");
  CliResult result = run({"export", path("run").string(), "--data", path("data.dat").string()});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("line 1, field 2 (columns 11-20)"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("--unreadable zero exports the rest"), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(path("run/GRN.edges.tsv")));

  result = run({"export", path("run").string(), "--data", path("data.dat").string(),
                "--unreadable", "zero"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("warning:"), std::string::npos);
  EXPECT_EQ(readWholeFile(path("run/GRN.edges.tsv")),
            "source\ttarget\tweight\tsign\trank\ngeneA\tgeneB\t-0.3\t-1\t1\n");
}

TEST_F(ExportCommand, ADataFileOfAnotherSizeIsRefused) {
  writeFileBytes(path("run/GRN.dat"), "  0.000000  0.100000\r\n  0.200000  0.000000\r\n");
  CliResult result = run({"export", path("run").string(), "--data", path("data.dat").string()});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("holds a network of 2 variables"), std::string::npos) << result.err;
}

}  // namespace
