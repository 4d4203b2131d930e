// The link table's order: each column's key, both directions, stability of ties, the missing
// figures, the gene-name filter and the self-links, on small lists worked out by hand.
#include "app/link_order.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "interchange/link_confidence.h"
#include "interchange/network_export.h"

namespace kintrace {
namespace {

std::vector<ResultLink> fixture() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // source, target, weight, deviation, confidence, support, stability, fromInput
  return {
      {2, 0, -3.0, 0.5, 6.0, 2, 1.0, false},   // 0: G10 -> G2
      {0, 1, 2.0, nan, nan, -1, nan, false},   // 1: G2 -> g1
      {3, 1, -2.0, 0.0, inf, 1, 0.5, true},    // 2: in -> g1
      {1, 0, 1.0, 0.25, 4.0, 2, 0.5, false},   // 3: g1 -> G2
  };
}

const std::vector<std::string> kNames = {"G2", "g1", "G10", "in"};

TEST(LinkOrder, EachColumnBothWaysWithTiesInTheListsOrder) {
  const struct {
    const char* name;
    LinkOrder order;
    std::vector<int> rows;
  } cases[] = {
      {"list order", {-1, false, ""}, {0, 1, 2, 3}},
      // g1 < G2 < G10 < in (natural, case ignored).
      {"source", {kSourceColumn, false, ""}, {3, 1, 0, 2}},
      {"source descending", {kSourceColumn, true, ""}, {2, 0, 1, 3}},
      {"kind", {kKindColumn, false, ""}, {0, 1, 3, 2}},
      {"kind descending", {kKindColumn, true, ""}, {2, 0, 1, 3}},
      // Targets G2 (0, 3) and g1 (1, 2): g1 first, each pair in the list's order both ways.
      {"target", {kTargetColumn, false, ""}, {1, 2, 0, 3}},
      {"target descending", {kTargetColumn, true, ""}, {0, 3, 1, 2}},
      // |weight| 3, 2, 2, 1: the tie of 2 and -2 keeps 1 before 2.
      {"weight", {kWeightColumn, false, ""}, {3, 1, 2, 0}},
      {"weight descending", {kWeightColumn, true, ""}, {0, 1, 2, 3}},
      {"sign", {kSignColumn, false, ""}, {0, 2, 1, 3}},
      // NaN first, then 0, 0.25, 0.5.
      {"deviation", {kDeviationColumn, false, ""}, {1, 2, 3, 0}},
      {"deviation descending", {kDeviationColumn, true, ""}, {0, 3, 2, 1}},
      {"confidence", {kConfidenceColumn, false, ""}, {1, 3, 0, 2}},
      {"support", {kSupportColumn, false, ""}, {1, 2, 0, 3}},
      {"stability", {kStabilityColumn, false, ""}, {1, 2, 3, 0}},
      // The filter keeps links whose source or target holds the text, in any case.
      {"filter IN", {-1, false, "IN"}, {2}},
      // A part of a name: "g1" is also in G10.
      {"filter g1", {-1, false, "g1"}, {0, 1, 2, 3}},
      {"filter g2 by weight", {kWeightColumn, false, "g2"}, {3, 1, 0}},
      {"filter 10", {-1, false, "10"}, {0}},
      {"filter none", {-1, false, "x"}, {}},
  };
  const std::vector<ResultLink> links = fixture();
  for (const auto& c : cases) {
    EXPECT_EQ(orderedLinkRows(links, kNames, c.order), c.rows) << c.name;
  }
}

// Three genes whose links tie on confidence: four agree across the time courses (deviation 0,
// confidence inf) and three share confidence 2, two of those also |weight| 1. Ranked by hand:
// confidence first, then |weight|, then target and source.
TEST(LinkOrder, ConfidenceTiesAreBrokenByWeightAsExportRanksThem) {
  struct Entry {
    int target, source;
    double weight, deviation;
  };
  const Entry entries[] = {
      {0, 1, 0.5, 0.0},  {0, 2, -0.9, 0.0}, {1, 0, 0.2, 0.0}, {1, 1, 3.0, 0.0},  // inf
      {1, 2, 2.0, 1.0},  {2, 0, -1.0, 0.5}, {2, 1, 1.0, 0.5},                    // 2
  };
  RunResults results;
  results.variableCount = results.geneCount = 3;
  results.names = {"a", "b", "c"};
  results.network.assign(9, 0.0);
  results.deviation.assign(9, 0.0);
  Matrix network(3, 3);
  Matrix deviation(3, 3);
  for (const Entry& e : entries) {
    results.network[static_cast<std::size_t>(e.source * 3 + e.target)] = e.weight;
    results.deviation[static_cast<std::size_t>(e.source * 3 + e.target)] = e.deviation;
    network(e.target + 1, e.source + 1) = e.weight;
    deviation(e.target + 1, e.source + 1) = e.deviation;
  }
  using Pair = std::pair<int, int>;  // (target, source), 0-based
  const std::vector<Pair> ranked = {{0, 2}, {0, 1}, {1, 0}, {1, 2}, {2, 0}, {2, 1}};
  const std::vector<Pair> rankedWithSelf = {{1, 1}, {0, 2}, {0, 1}, {1, 0}, {1, 2}, {2, 0}, {2, 1}};
  // Ascending: the ranking from its end, the exact tie of (2, 0) and (2, 1) in the list's order.
  const std::vector<Pair> ascending = {{2, 0}, {2, 1}, {1, 2}, {1, 0}, {0, 1}, {0, 2}};

  const std::vector<ResultLink> links = listLinks(results, 1e-6);
  const auto pairsOf = [&links](const std::vector<int>& rows) {
    std::vector<Pair> pairs;
    for (int row : rows) {
      pairs.emplace_back(links[static_cast<std::size_t>(row)].target,
                         links[static_cast<std::size_t>(row)].source);
    }
    return pairs;
  };
  const LinkOrder byConfidence{kConfidenceColumn, true, ""};
  EXPECT_EQ(pairsOf(orderedLinkRows(links, results.names, byConfidence)), ranked);
  LinkOrder withSelf = byConfidence;
  withSelf.selfLinks = true;
  EXPECT_EQ(pairsOf(orderedLinkRows(links, results.names, withSelf)), rankedWithSelf);
  EXPECT_EQ(pairsOf(orderedLinkRows(links, results.names, {kConfidenceColumn, false, ""})),
            ascending);

  // The edge list of export ranks them the same way.
  interchange::LinkSelection selection;
  selection.order = interchange::LinkOrder::Confidence;
  const Matrix confidence = interchange::linkConfidences(network, deviation);
  std::vector<Pair> exported;
  for (const interchange::RankedLink& link :
       interchange::selectLinks(network, 3, selection, &confidence)) {
    exported.emplace_back(link.target - 1, link.source - 1);
  }
  EXPECT_EQ(exported, ranked);
}

// Self-links are left out of the table until asked for, whatever the column and filter.
TEST(LinkOrder, SelfLinksOnlyWhenAsked) {
  const std::vector<ResultLink> links = {
      {0, 0, 3.0, 0.5, 6.0, 2, 1.0, false},  // 0: a -> a
      {1, 0, 2.0, 0.5, 4.0, 2, 1.0, false},  // 1: b -> a
      {1, 1, -1.0, 0.5, 2.0, 2, 1.0, false}, // 2: b -> b
  };
  const std::vector<std::string> names = {"a", "b"};
  const struct {
    LinkOrder order;
    std::vector<int> rows;
  } cases[] = {
      {{-1, false, "", false}, {1}},
      {{-1, false, "", true}, {0, 1, 2}},
      {{kWeightColumn, false, "b", false}, {1}},
      {{kWeightColumn, false, "b", true}, {2, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(orderedLinkRows(links, names, c.order), c.rows) << c.order.selfLinks;
  }
}

}  // namespace
}  // namespace kintrace
