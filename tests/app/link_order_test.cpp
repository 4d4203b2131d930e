// The link table's order: each column's key, both directions, stability of ties, the missing
// figures and the gene-name filter, on a small list worked out by hand.
#include "app/link_order.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

}  // namespace
}  // namespace kintrace
