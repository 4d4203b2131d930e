#include "app/link_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/results_summary.h"

namespace kintrace {
namespace {

// A 3-variable network written row by row (entry [i][j] is the link from j to i), stored
// column-major as the run stores it.
RunResults resultsOf(const double rows[3][3], const double deviations[3][3]) {
  RunResults results;
  results.variableCount = 3;
  results.geneCount = 2;
  results.names = {"a", "b", "in"};
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      results.network.push_back(rows[i][j]);
      results.deviation.push_back(deviations[i][j]);
    }
  }
  return results;
}

TEST(LinkList, StrongestFirstBeyondTheThresholdWithTheirConfidence) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double rows[3][3] = {{0.5, -2.0, 0.7},   // a <- a, a <- b, a <- in
                             {0.1, 0.0, nan},     // b <- a (at the threshold), b <- in (NaN)
                             {-0.5, 3.0, 0.0}};   // in <- a, in <- b: an input's row, no links
  const double deviations[3][3] = {{0.25, 1.0, 0.0}, {0.0, 0.0, 0.0}, {2.0, 0.0, 0.0}};
  const std::vector<ResultLink> links = listLinks(resultsOf(rows, deviations), 0.1);

  struct Expected {
    int source, target;
    double weight, deviation, confidence;
    bool fromInput;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // |-2| first, then 0.7 from the input, then 0.5; 0.1 is not beyond 0.1, and the input's row
  // (3 and -0.5) holds no links.
  const Expected expected[] = {{1, 0, -2.0, 1.0, 2.0, false},
                               {2, 0, 0.7, 0.0, inf, true},
                               {0, 0, 0.5, 0.25, 2.0, false}};
  ASSERT_EQ(links.size(), std::size(expected));
  for (std::size_t k = 0; k < links.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(links[k].source, expected[k].source);
    EXPECT_EQ(links[k].target, expected[k].target);
    EXPECT_EQ(links[k].weight, expected[k].weight);
    EXPECT_EQ(links[k].deviation, expected[k].deviation);
    EXPECT_EQ(links[k].confidence, expected[k].confidence);
    EXPECT_EQ(links[k].fromInput, expected[k].fromInput);
  }
  // Counted from the list and straight from the network alike: a <- b, a <- in, a <- a.
  for (const LinkTally& tally : {tallyLinks(links), tallyLinks(resultsOf(rows, deviations), 0.1)}) {
    EXPECT_EQ(tally.links, 3);
    EXPECT_EQ(tally.fromInputs, 1);
    EXPECT_EQ(tally.selfLinks, 1);
  }

  EXPECT_EQ(linksAsTsv({links[0], links[1]}, {"a", "b", "in"}),
            "source\tkind\ttarget\tweight\tsign\tdeviation\tconfidence\tsupport\tstability\n"
            "b\tgene\ta\t-2\t-\t1\t2\tNA\tNA\n"
            "in\tinput\ta\t0.69999999999999996\t+\t0\tinf\tNA\tNA\n");
  // A threshold of 0 still leaves out exact zeros (and the input's row).
  EXPECT_EQ(listLinks(resultsOf(rows, deviations), 0.0).size(), 4u);
}

// Support counts the time courses whose own value has the weight's sign and reaches the
// threshold; read-back counts and stability shares are passed through as the folder holds them.
TEST(LinkList, SupportAndStabilityOfEachLink) {
  const double rows[3][3] = {{0.5, -2.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
  const double zeros[3][3] = {};
  RunResults watched = resultsOf(rows, zeros);
  // Column-major, entry (0,0) at [0] and (0,1) at [3]: course 1 backs both, course 2 has the
  // wrong sign on (0,1), course 3 is below the threshold on (0,0).
  watched.datasetNetworks = {{0.4, 0, 0, -1.0, 0, 0, 0, 0, 0},
                             {0.6, 0, 0, 2.0, 0, 0, 0, 0, 0},
                             {0.05, 0, 0, -0.3, 0, 0, 0, 0, 0}};
  watched.timeCourseCount = 3;
  std::vector<ResultLink> links = listLinks(watched, 0.1);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].weight, -2.0);
  EXPECT_EQ(links[0].support, 2);
  EXPECT_EQ(links[1].support, 2);
  EXPECT_TRUE(std::isnan(links[0].stability));

  RunResults readBack = resultsOf(rows, zeros);
  readBack.supportCounts = {1, -1, -1, 3, -1, -1, -1, -1, -1};
  readBack.stability = {0.5, 0, 0, 1.0, 0, 0, 0, 0, 0};
  links = listLinks(readBack, 0.1);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].support, 3);
  EXPECT_EQ(links[0].stability, 1.0);
  EXPECT_EQ(links[1].support, 1);
  EXPECT_EQ(linksAsTsv(links, {"a", "b", "in"}).substr(70),
            "b\tgene\ta\t-2\t-\t0\tinf\t3\t1\n"
            "a\tgene\ta\t0.5\t+\t0\tinf\t1\t0.5\n");
}

// The run time's text is the engine's durationText (tests/engine/time_left_text_test.cpp).
TEST(ResultsSummary, Title) {
  EXPECT_EQ(resultsWindowTitle("/data/runs/irma.dat"), "Results: irma.dat");
  EXPECT_EQ(resultsWindowTitle("plain.dat"), "Results: plain.dat");
}

}  // namespace
}  // namespace kintrace
