#include "app/network_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kintrace {
namespace {

double distance(LayoutPoint a, LayoutPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Each edge is laid out from its source's ellipse to its target's, inside the picture: the
// spline starts at the source's border and its head (or last point) ends at the target's.
TEST(NetworkLayout, EdgesRunFromSourceToTargetInsideThePicture) {
  const std::vector<std::string> names = {"geneA", "geneB", "geneC", "unused", "Input1"};
  const std::vector<ResultLink> links = {
      {0, 1, 2.0, 0.1, 20.0}, {1, 2, -1.0, 0.1, 10.0}, {4, 0, 0.5, 0.5, 1.0},
      {2, 2, 0.3, 0.1, 3.0}};  // a loop
  const NetworkLayout layout = layoutNetwork(names, links);
  ASSERT_TRUE(layout.error.empty()) << layout.error;
  ASSERT_EQ(layout.nodes.size(), 4u);  // "unused" takes part in no link
  EXPECT_EQ(layout.nodes[0].name, "geneA");
  EXPECT_EQ(layout.nodes[3].name, "Input1");
  ASSERT_EQ(layout.edges.size(), links.size());

  const auto nodeOf = [&](int variable) -> const LaidOutNode& {
    for (const LaidOutNode& node : layout.nodes) {
      if (node.variable == variable) return node;
    }
    throw std::out_of_range("no node");
  };
  // Distance of a point from an ellipse's border relative to its radii (0 on the border).
  const auto offBorder = [](const LaidOutNode& node, LayoutPoint p) {
    const double dx = (p.x - node.centre.x) / (node.width / 2);
    const double dy = (p.y - node.centre.y) / (node.height / 2);
    return std::fabs(std::sqrt(dx * dx + dy * dy) - 1.0);
  };
  for (const LaidOutNode& node : layout.nodes) {
    EXPECT_GT(node.width, 0.0);
    EXPECT_GE(node.centre.x - node.width / 2, -1.0);
    EXPECT_LE(node.centre.x + node.width / 2, layout.width + 1.0);
    EXPECT_GE(node.centre.y - node.height / 2, -1.0);
    EXPECT_LE(node.centre.y + node.height / 2, layout.height + 1.0);
  }
  for (const LaidOutEdge& edge : layout.edges) {
    SCOPED_TRACE(edge.link.source * 10 + edge.link.target);
    ASSERT_GE(edge.spline.size(), 4u);
    EXPECT_EQ((edge.spline.size() - 1) % 3, 0u);  // one start point and three per piece
    EXPECT_TRUE(edge.hasHead);                    // arrowheads and tees both have a head
    EXPECT_LT(offBorder(nodeOf(edge.link.source), edge.spline.front()), 0.15);
    EXPECT_LT(offBorder(nodeOf(edge.link.target), edge.head), 0.15);
    // The spline stops short of its head by the head's length.
    EXPECT_GT(distance(edge.spline.back(), edge.head), 1.0);
  }
  // dot ranks a chain downwards: geneA above geneB above geneC.
  EXPECT_LT(nodeOf(0).centre.y, nodeOf(1).centre.y);
  EXPECT_LT(nodeOf(1).centre.y, nodeOf(2).centre.y);
}

TEST(NetworkLayout, NoLinksGiveAnEmptyPicture) {
  const NetworkLayout layout = layoutNetwork({"a"}, {});
  EXPECT_TRUE(layout.error.empty()) << layout.error;
  EXPECT_TRUE(layout.nodes.empty());
  EXPECT_TRUE(layout.edges.empty());
}

}  // namespace
}  // namespace kintrace
