// Link count and confidence figures of the final network.
#include "engine/report_results.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "test_support/data_file_text.h"
#include "engine/run_context.h"
#include "engine/run_observer.h"
#include "output/run_log.h"

namespace kintrace {
namespace {

Matrix filled(int n, const std::vector<double>& columnMajor) {
  Matrix m(n, n);
  for (std::size_t e = 0; e < columnMajor.size(); ++e) m.data()[e] = columnMajor[e];
  return m;
}

TEST(CountNonZeroLinks, EntryEqualToThresholdIsALinkAndInputsOnlyEnterTheFraction) {
  // G = 2, P = 1 (N = 3). Gene block (column-major): 0.5, 0.1 | -0.1, 0.0999.
  // |0.1| equals the threshold and counts; 0.0999 is small. Input row and column are large or
  // zero and never change the count.
  const Matrix network = filled(3, {0.5, 0.1, 7.0, -0.1, 0.0999, 0.0, 0.0, 9.0, 0.0});
  const LinkCount links = countNonZeroLinks(network, 2, 0.1);
  EXPECT_EQ(links.count, 3);  // 2 * 2 - 1
  EXPECT_EQ(links.fraction, static_cast<float>(1.0 - 1.0 / 9.0));
}

TEST(CountNonZeroLinks, ZeroThresholdCountsEveryGeneEntryAndNaNIsALink) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Matrix network = filled(2, {0.0, nan, 0.0, 0.0});
  EXPECT_EQ(countNonZeroLinks(network, 2, 0.0).count, 4);
  const LinkCount links = countNonZeroLinks(network, 2, 1.0);
  EXPECT_EQ(links.count, 1);  // only the NaN entry is not small
  EXPECT_EQ(links.fraction, 0.25f);  // with P = 0 the fraction is count / (N * N)
}

TEST(EvaluateConfidence, ZeroWhenAllNetworksAgree) {
  const Matrix consensus = filled(2, {1.5, -2.0, 0.0, 3.0});
  const std::vector<Matrix> networks{consensus, consensus, consensus};
  const std::vector<double> weights{0.2, 0.3, 0.5};
  Matrix variance;
  Matrix deviation;
  const Confidence c = evaluateConfidence(consensus, networks, weights, variance, deviation);
  EXPECT_EQ(c.meanVariance, 0.0);
  EXPECT_EQ(c.meanDeviation, 0.0);
}

TEST(EvaluateConfidence, MatchesHandComputedFigures) {
  // N = 1, K = 2, R = (0.25, 0.75): variance = (0.25 * 4 + 0.75 * 1) / 2 = 0.875.
  const Matrix consensus = filled(1, {1.0});
  const std::vector<Matrix> networks{filled(1, {3.0}), filled(1, {0.0})};
  const std::vector<double> weights{0.25, 0.75};
  Matrix variance;
  Matrix deviation;
  const Confidence c = evaluateConfidence(consensus, networks, weights, variance, deviation);
  EXPECT_DOUBLE_EQ(c.meanVariance, 0.875);
  EXPECT_DOUBLE_EQ(c.meanDeviation, std::sqrt(0.875));
  EXPECT_DOUBLE_EQ(variance(1, 1), 0.875);
  EXPECT_DOUBLE_EQ(deviation(1, 1), std::sqrt(0.875));
}

TEST(EvaluateConfidence, MeansDivideByAllEntries) {
  // N = 2, K = 1, R = 1: one entry differs by 2 -> variance 4, deviation 2, means over 4 entries.
  const Matrix consensus = filled(2, {0.0, 0.0, 2.0, 0.0});
  const std::vector<Matrix> networks{filled(2, {0.0, 0.0, 0.0, 0.0})};
  const std::vector<double> weights{1.0};
  Matrix variance;
  Matrix deviation;
  const Confidence c = evaluateConfidence(consensus, networks, weights, variance, deviation);
  EXPECT_DOUBLE_EQ(c.meanVariance, 1.0);
  EXPECT_DOUBLE_EQ(c.meanDeviation, 0.5);
}

// The rows of a tab-separated file with a header line and a name first on each row, parsed as
// numbers: rows[i][j] is the cell of row i + 1 under column name j + 1.
std::vector<std::vector<double>> tableValues(const std::string& text) {
  std::vector<std::vector<double>> rows;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream cells(line);
    std::string cell;
    std::getline(cells, cell, '\t');
    rows.emplace_back();
    while (std::getline(cells, cell, '\t')) {
      rows.back().push_back(std::strtod(cell.c_str(), nullptr));
    }
  }
  return rows;
}

// GRN.deviation.tsv holds, per link, the weighted spread of the dataset networks around the
// consensus, worked out by hand here for two genes and two datasets of weight 1/2:
// deviation = sqrt((R_1 d_1^2 + R_2 d_2^2) / 2) with d_k = Jc - J_k.
TEST(ReportResults, WritesEachLinksDeviationBesideTheNetwork) {
  JointResult joint;
  const std::vector<std::string> names = {"geneA    ", "geneB    "};
  const std::vector<double> weights = {0.5, 0.5};
  // Column-major: (1,1), (2,1), (1,2), (2,2).
  joint.consensusNetwork = filled(2, {1.0, 0.0, -1.0, 3.0});
  joint.datasetNetworks = {filled(2, {5.0, 0.0, -1.0, 1.0}), filled(2, {1.0, 0.0, -5.0, 5.0})};
  joint.finalNetwork = filled(2, {1.0, 0.0, -1.0, 3.0});
  // (1,1): d = (-4, 0): 0.5 * 16 / 2 = 4 -> 2.    (2,1): all zero -> 0.
  // (1,2): d = (0, 4): 4 -> 2.                    (2,2): d = (2, -2): 1 + 1 = 2 -> sqrt(2).
  const std::vector<std::vector<double>> expected = {{2.0, 2.0}, {0.0, std::sqrt(2.0)}};

  testing::ScratchFolder folder;
  std::string logBytes;
  RunLog log;
  log.openInMemory(logBytes);
  RunContext context{.log = log, .outputDirectory = folder.path()};
  // The observer sees each dataset's own network and the co-expression matrix beside the result.
  struct Copying : RunObserver {
    void onProgress(const RunProgress&) override {}
    void onResults(const RunResultsView& view) override {
      for (std::span<const double> network : view.datasetNetworks) {
        datasetNetworks.emplace_back(network.begin(), network.end());
      }
      coexpression.assign(view.coexpression.begin(), view.coexpression.end());
    }
    std::vector<std::vector<double>> datasetNetworks;
    std::vector<double> coexpression;
  } observer;
  context.observer = &observer;
  const Matrix coexpression = filled(2, {0.0, 0.5, 0.25, 1.0});
  int linkCount = 0;
  ASSERT_TRUE(reportResults(joint, coexpression, weights, names, 2, InferenceParameters{}, context,
                            linkCount)
                  .ok());
  EXPECT_EQ(observer.datasetNetworks,
            (std::vector<std::vector<double>>{{5.0, 0.0, -1.0, 1.0}, {1.0, 0.0, -5.0, 5.0}}));
  EXPECT_EQ(observer.coexpression, (std::vector<double>{0.0, 0.5, 0.25, 1.0}));

  const std::string text = testing::readWholeFile(folder.path() / "GRN.deviation.tsv");
  EXPECT_EQ(text.substr(0, text.find("\r\n")), "\tgeneA\tgeneB");
  EXPECT_EQ(tableValues(text), expected);
  // The logged mean is that of the same four values: (2 + 0 + 2 + sqrt 2) / 4 = 1.353553.
  EXPECT_NE(logBytes.find("The Confidence Evaluation "), std::string::npos);
  EXPECT_NE(logBytes.find("1.353553"), std::string::npos) << logBytes;
}

}  // namespace
}  // namespace kintrace
