// kintrace-cli evaluate, run as a user runs it.
#include <map>
#include <string>
#include <vector>

#include "network_fixture.h"
#include "run_cli.h"

namespace {

// The "name<TAB>value" lines of evaluate's output.
std::map<std::string, std::string> figures(const std::string& out) {
  std::map<std::string, std::string> values;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) values[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return values;
}

class EvaluateCommand : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    writeFileBytes(path("GRN.dat"), smallNetworkFile);
    // Signed gold, rows = target: geneB -> geneA activates, geneA -> geneB represses.
    writeFileBytes(path("gold.tsv"), "geneA\tgeneB\tgeneC\n0\t1\t0\n-1\t0\t0\n0\t0\t0\n");
  }
};

TEST_F(EvaluateCommand, PrintsTheFiguresOfTheGeneBlock) {
  CliResult result = run({"evaluate", path("GRN.dat").string(), path("gold.tsv").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  std::map<std::string, std::string> values = figures(result.out);
  // Gene pairs by |weight|: A<-B 0.8 true, C<-A 0.5, B<-A 0.3 true (right sign), then three
  // zeros. AUROC: the first true link beats 4 non-links, the second 3: 7 / 8. AUPR: precisions
  // 1 and 2/3. The input column's links do not count.
  EXPECT_EQ(values["pairs"], "6");
  EXPECT_EQ(values["true_links"], "2");
  EXPECT_EQ(values["AUROC"], "0.875000");
  EXPECT_EQ(values["AUPR"], "0.833333");
  EXPECT_EQ(values["kept_links"], "3");
  EXPECT_EQ(values["precision"], "0.666667");
  EXPECT_EQ(values["recall"], "1.000000");
  EXPECT_EQ(values["right_sign_links"], "2");
  EXPECT_EQ(values["right_sign_fraction"], "1.000000");
}

// --rank-by confidence ranks the pairs by |weight| / deviation from the run's GRN.deviation.tsv.
// Gene pairs: C<-A 0.5 / 0.1 = 5 false, B<-A 0.3 / 0.3 = 1 true, A<-B 0.8 / 1.6 = 0.5 true, then
// three pairs without a weight (confidence 0). Each true pair beats 3 of the 4 false ones: AUROC
// 6 / 8; precisions at the true pairs 1/2 and 2/3: AUPR 7/12. The kept links are the weights'.
TEST_F(EvaluateCommand, RanksByConfidenceWhenAsked) {
  writeFileBytes(path("GRN.deviation.tsv"), smallDeviationFile);
  const struct {
    const char* rankBy;  // nullptr: the default
    const char* auroc;
    const char* aupr;
  } cases[] = {
      {nullptr, "0.875000", "0.833333"},
      {"weight", "0.875000", "0.833333"},
      {"confidence", "0.750000", "0.583333"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"evaluate", path("GRN.dat").string(),
                                          path("gold.tsv").string()};
    if (c.rankBy != nullptr) arguments.insert(arguments.end(), {"--rank-by", c.rankBy});
    const CliResult result = run(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    std::map<std::string, std::string> values = figures(result.out);
    EXPECT_EQ(values["ranked_by"], c.rankBy != nullptr ? c.rankBy : "weight");
    EXPECT_EQ(values["AUROC"], c.auroc) << values["ranked_by"];
    EXPECT_EQ(values["AUPR"], c.aupr) << values["ranked_by"];
    EXPECT_EQ(values["kept_links"], "3");
    EXPECT_EQ(values["precision"], "0.666667");
  }
}

// --rank-by support and stability rank by the run's figure and break its ties by |weight|. Gene
// pairs by (figure, |weight|), for support (unlisted pairs -1) and stability alike: C<-A (2 or 1,
// 0.5) false, B<-A (2 or 1, 0.3) true, A<-B (1 or 0.5, 0.8) true, then the three pairs without a
// weight (A<-C above the other two for stability, all three tied for support). Each true pair
// beats 3 of the 4 false ones: AUROC 6 / 8; precisions 1/2 and 2/3: AUPR 7/12. Without the
// tie-break C<-A and B<-A would tie (AUROC 6.5 / 8); by weight alone AUROC is 7 / 8.
TEST_F(EvaluateCommand, RanksBySupportOrStabilityWithTiesByWeight) {
  writeFileBytes(path("GRN.tsv"), smallNetworkTable);
  writeFileBytes(path("GRN.timecourses.tsv"), smallSupportFile);
  writeFileBytes(path("GRN.stability.tsv"), smallStabilityFile);
  for (const char* rankBy : {"support", "stability"}) {
    const CliResult result = run({"evaluate", path("GRN.dat").string(), path("gold.tsv").string(),
                                  "--rank-by", rankBy});
    ASSERT_EQ(result.status, 0) << result.err;
    std::map<std::string, std::string> values = figures(result.out);
    EXPECT_EQ(values["ranked_by"], rankBy);
    EXPECT_EQ(values["AUROC"], "0.750000") << rankBy;
    EXPECT_EQ(values["AUPR"], "0.583333") << rankBy;
    EXPECT_EQ(values["kept_links"], "3");
  }
  std::filesystem::remove(path("GRN.stability.tsv"));
  const CliResult result = run({"evaluate", path("GRN.dat").string(), path("gold.tsv").string(),
                                "--rank-by", "stability"});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find(path("GRN.stability.tsv").string() +
                            ", which does not exist (infer writes it with --stability)"),
            std::string::npos)
      << result.err;
}

// Ranking by confidence needs the deviations: without them the message names the missing file;
// a ranking that is neither weight nor confidence is refused.
TEST_F(EvaluateCommand, RankingErrorsExitWithStatusTwo) {
  CliResult result = run({"evaluate", path("GRN.dat").string(), path("gold.tsv").string(),
                          "--rank-by", "confidence"});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("--rank-by confidence needs the run's per-link deviations, " +
                            path("GRN.deviation.tsv").string() + ", which does not exist"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.out, "");

  result = run({"evaluate", path("GRN.dat").string(), path("gold.tsv").string(), "--rank-by",
                "deviation"});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("--rank-by"), std::string::npos) << result.err;
}

TEST_F(EvaluateCommand, WritesCurveTablesAndPlots) {
  CliResult result = run({"evaluate", path("GRN.dat").string(), path("gold.tsv").string(),
                          "--curves", path("small").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readWholeFile(path("small.roc.tsv")),
            "false_positive_rate\ttrue_positive_rate\n0\t0\n0\t0.5\n0.25\t0.5\n0.25\t1\n1\t1\n");
  EXPECT_EQ(readWholeFile(path("small.pr.tsv")),
            "recall\tprecision\n0\t1\n0.5\t1\n1\t0.6666666666666666\n");
  EXPECT_NE(readWholeFile(path("small.roc.svg")).find("<svg"), std::string::npos);
  EXPECT_NE(readWholeFile(path("small.pr.svg")).find("<svg"), std::string::npos);
}

// DREAM's gold standards are headerless edge lists; the same links as gold.tsv give the same
// figures, the genes matched by name through --data (listed here in another order).
TEST_F(EvaluateCommand, ReadsAHeaderlessEdgeList) {
  writeFileBytes(path("edges.tsv"), "geneC\tgeneA\t0\ngeneB\tgeneA\t1\ngeneA\tgeneB\t-1\n");
  writeFileBytes(path("data.dat"), smallDataFile);
  const CliResult byMatrix = run({"evaluate", path("GRN.dat").string(),
                                  path("gold.tsv").string(), "--data", path("data.dat").string()});
  const CliResult byEdges = run({"evaluate", path("GRN.dat").string(),
                                 path("edges.tsv").string(), "--data", path("data.dat").string()});
  ASSERT_EQ(byEdges.status, 0) << byEdges.err;
  EXPECT_EQ(byEdges.out, byMatrix.out);
  EXPECT_EQ(figures(byEdges.out)["AUROC"], "0.875000");

  // An edge list names its genes in no fixed order (here geneC first): without --data they are
  // found by the names of the network table, and a network without names is refused rather than
  // matched by position.
  std::filesystem::create_directory(path("table"));
  writeFileBytes(path("table") / "GRN.tsv", smallNetworkTable);
  const CliResult byTableNames =
      run({"evaluate", (path("table") / "GRN.tsv").string(), path("edges.tsv").string()});
  ASSERT_EQ(byTableNames.status, 0) << byTableNames.err;
  EXPECT_EQ(figures(byTableNames.out)["AUROC"], "0.875000");
  EXPECT_EQ(figures(byTableNames.out)["AUPR"], figures(byMatrix.out)["AUPR"]);
  const CliResult unnamed =
      run({"evaluate", path("GRN.dat").string(), path("edges.tsv").string()});
  EXPECT_EQ(unnamed.status, 2);
  EXPECT_NE(unnamed.err.find("an edge list names its genes in no fixed order"),
            std::string::npos)
      << unnamed.err;

  writeFileBytes(path("twice.tsv"), "geneB\tgeneA\t1\ngeneA\tgeneB\t1\ngeneB\tgeneA\t0\n");
  const CliResult twice = run({"evaluate", path("GRN.dat").string(), path("twice.tsv").string()});
  EXPECT_EQ(twice.status, 2);
  EXPECT_NE(twice.err.find("twice.tsv, line 3: the link from \"geneB\" to \"geneA\" is listed "
                           "on line 1 already"),
            std::string::npos)
      << twice.err;
}

TEST_F(EvaluateCommand, AMalformedGoldStandardExitsWithStatusTwo) {
  writeFileBytes(path("bad.tsv"), "geneA\tgeneB\n0\t1\n0\n");
  CliResult result = run({"evaluate", path("GRN.dat").string(), path("bad.tsv").string()});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("bad.tsv, line 3: 1 cells, expected 2"), std::string::npos)
      << result.err;
}

}  // namespace
