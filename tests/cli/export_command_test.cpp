// kintrace-cli export, run as a user runs it.
#include "../interchange/python_xml_check.h"
#include "network_fixture.h"
#include "run_cli.h"

namespace {

// Each test starts with a run folder holding only GRN.dat, while the data file lies outside it and
// has to be passed with --data. Tests that need deviations, other names or a broken network write
// those files themselves.
class ExportCommand : public CliTest {
 protected:
  void SetUp() override {
    // This override replaces the base version, so the base set-up happens only through this call,
    // and it comes before the files are written.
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
            "source\ttarget\tweight\tsign\trank\tkind\n"
            "geneB\tgeneA\t0.8\t1\t1\tgene\n"
            "geneA\tgeneC\t0.5\t1\t2\tgene\n"
            "geneA\tgeneB\t-0.3\t-1\t3\tgene\n"
            "Input1\tgeneB\t0.3\t1\t3\tinput\n"
            "Input1\tgeneA\t-1e-06\t-1\t5\tinput\n");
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
            "source\ttarget\tweight\tsign\trank\tkind\tdeviation\tconfidence\n"
            "geneB\tgeneA\t0.8\t1\t1\tgene\t1.6\t0.5\n"
            "geneA\tgeneC\t0.5\t1\t2\tgene\t0.1\t5\n"
            "geneA\tgeneB\t-0.3\t-1\t3\tgene\t0.3\t1\n"
            "Input1\tgeneB\t0.3\t1\t3\tinput\t0\tinf\n"
            "Input1\tgeneA\t-1e-06\t-1\t5\tinput\t4\t2.5e-07\n");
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
            "source\ttarget\tweight\tsign\trank\tkind\tsupport\tstability\n"
            "geneB\tgeneA\t0.8\t1\t1\tgene\t1\t0.5\n"
            "geneA\tgeneC\t0.5\t1\t2\tgene\t2\t1\n"
            "geneA\tgeneB\t-0.3\t-1\t3\tgene\t2\t1\n"
            "Input1\tgeneB\t0.3\t1\t3\tinput\t1\t0.5\n"
            "Input1\tgeneA\t-1e-06\t-1\t5\tinput\tNA\t0\n");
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

// Names equal in their first 9 characters are reported naming both, and the export goes on.
TEST_F(ExportCommand, NamesEqualWhenCutAreReported) {
  std::string text = smallDataFile;
  // The search includes the line break so that a whole name line is swapped, 6 characters for 11.
  // Should the fixture lose that name, find returns npos and replace throws, so the test cannot go
  // on with unchanged names.
  text.replace(text.find("geneA\n"), 6, "regulator1\n");
  text.replace(text.find("geneC\n"), 6, "regulator2\n");
  writeFileBytes(path("twins.dat"), text);
  const CliResult result =
      run({"export", path("run").string(), "--data", path("twins.dat").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  // The names differ only in their tenth character, so both are cut to "regulator". The warning
  // counts genes from 1 and quotes the uncut names.
  EXPECT_NE(result.err.find("warning: genes 1 (\"regulator1\") and 3 (\"regulator2\") have the "
                            "same name when cut to 9 characters"),
            std::string::npos)
      << result.err;
}

// A threshold that is not a finite number is refused before anything is written.
TEST_F(ExportCommand, NonFiniteThresholdIsRefused) {
  // Ordered comparisons with NaN are false, so such a threshold could not separate strong links
  // from weak ones.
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
            "source\ttarget\tweight\tsign\trank\tkind\ngeneA\tgeneB\t-0.3\t-1\t1\tgene\n");
}

TEST_F(ExportCommand, ADataFileOfAnotherSizeIsRefused) {
  // A well-formed network of 2 variables, so the refusal comes from the mismatch with the data
  // file, which describes 4: three genes and one input.
  writeFileBytes(path("run/GRN.dat"), "  0.000000  0.100000\r\n  0.200000  0.000000\r\n");
  CliResult result = run({"export", path("run").string(), "--data", path("data.dat").string()});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("holds a network of 2 variables"), std::string::npos) << result.err;
}

// A data file of the same size whose names differ from the run's is refused, naming the first
// difference: against GRN.tsv's names, or, for a folder of GRN.dat alone, against the names of the
// data file the run record names. Nothing is exported then.
TEST_F(ExportCommand, ADataFileWithOtherNamesIsRefused) {
  std::string renamed = smallDataFile;
  renamed.replace(renamed.find("geneB"), 5, "geneX");
  writeFileBytes(path("other.dat"), renamed);
  const std::string table =
      "\tgeneA\tgeneB\tgeneC\tInput1\ngeneA\t0\t0.8\t0\t-1e-06\ngeneB\t-0.3\t0\t0\t0.3\n"
      "geneC\t0.5\t0\t0\t0\nInput1\t0\t0\t0\t0\n";
  struct Case {
    const char* name;
    bool withTable;
    std::string record;  // run.json's text; empty: none
    std::string words;
  };
  const std::string recordPath = path("data.dat").string();
  const Case cases[] = {
      {"against GRN.tsv", true, "",
       "variable 2 is \"geneB\" in " + path("run/GRN.tsv").string() + " but \"geneX\" in " +
           path("other.dat").string() + ": not the run's data file?"},
      {"against the recorded data file", false,
       "{\"kintrace_version\": \"0.2.0\", \"data_file\": {\"size\": 1, \"path\": \"" +
           recordPath + "\"}}",
       "variable 2 is \"geneB\" in the run's data file " + recordPath + " but \"geneX\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path("run/GRN.tsv"));
    std::filesystem::remove(path("run/run.json"));
    if (c.withTable) writeFileBytes(path("run/GRN.tsv"), table);
    if (!c.record.empty()) writeFileBytes(path("run/run.json"), c.record);
    const CliResult refused =
        run({"export", path("run").string(), "--data", path("other.dat").string()});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find(c.words), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(path("run/GRN.edges.tsv")));
    // The run's own data file passes the same check.
    const CliResult accepted =
        run({"export", path("run").string(), "--data", path("data.dat").string()});
    EXPECT_EQ(accepted.status, 0) << accepted.err;
    std::filesystem::remove(path("run/GRN.edges.tsv"));
  }
}

// Names that are not UTF-8 (a Latin-1 byte, a cut sequence) are written with the same \xHH in
// every file, which then stays valid: GRN.graphml for an XML parser, GRN.dot for Graphviz; a valid
// UTF-8 name stays byte for byte.
TEST_F(ExportCommand, NamesOutsideUtf8KeepEveryFileValid) {
  std::string named = smallDataFile;
  named.replace(named.find("geneA"), 5, "g\xE9ne");
  named.replace(named.find("geneB"), 5, "bad\xC3");
  named.replace(named.find("geneC"), 5, "ok\xC3\xA9");
  writeFileBytes(path("named.dat"), named);
  const std::string folder = path("named").string();
  std::filesystem::create_directories(folder);
  const CliResult inferred =
      run({"infer", path("named.dat").string(), "--output-dir", folder, "--quiet"});
  ASSERT_EQ(inferred.status, 0) << inferred.err;
  const CliResult exported =
      run({"export", folder, "--data", path("named.dat").string()});
  ASSERT_EQ(exported.status, 0) << exported.err;

  // GRN.dot quotes the names, doubling the backslash, which Graphviz reads back as one (the
  // picture it draws below shows the same \xHH as the other files).
  for (const char* file : {"GRN.tsv", "GRN.dot", "GRN.edges.tsv", "GRN.graphml"}) {
    SCOPED_TRACE(file);
    const std::string text = readWholeFile(path("named") / file);
    const std::string slash = std::string(file) == "GRN.dot" ? "\\\\" : "\\";
    EXPECT_NE(text.find("g" + slash + "xE9ne"), std::string::npos);
    EXPECT_NE(text.find("bad" + slash + "xC3"), std::string::npos);
    EXPECT_NE(text.find("ok\xC3\xA9"), std::string::npos);
    EXPECT_EQ(text.find("\xE9n"), std::string::npos);
  }
  const std::string graphml = readWholeFile(path("named/GRN.graphml"));
  const std::string parsed = evaluateWithPythonXml(
      graphml, "len(root.findall('.//{http://graphml.graphdrawing.org/xmlns}node'))");
  EXPECT_EQ(parsed, "4");
  const std::string command = "dot -Tsvg '" + (path("named") / "GRN.dot").string() + "' -o '" +
                              path("named.svg").string() + "' 2>'" + path("dot.err").string() +
                              "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << readWholeFile(path("dot.err"));
  EXPECT_EQ(readWholeFile(path("dot.err")), "");
  const std::string picture = readWholeFile(path("named.svg"));
  for (const char* label : {">g\\xE9ne<", ">bad\\xC3<", ">ok\xC3\xA9<"}) {
    EXPECT_NE(picture.find(label), std::string::npos) << label;
  }
}

}  // namespace
