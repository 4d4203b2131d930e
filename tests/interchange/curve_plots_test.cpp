/*
 * Checks the tab-separated table and the SVG drawing made from one shared curve. The table is
 * compared as exact text, while the SVG is parsed by python3 and queried, so its test is skipped
 * where python3 cannot run.
 */
#include "interchange/curve_plots.h"

#include <gtest/gtest.h>

#include "python_xml_check.h"

namespace kintrace::interchange {
namespace {

// The two points at x = 0 form a vertical step, and both must be kept.
const std::vector<CurvePoint> curve = {{0, 0}, {0, 1.0 / 3}, {0.25, 0.5}, {1, 1}};

TEST(CurvePlots, TableHasAHeaderAndOneExactLinePerPoint) {
  EXPECT_EQ(formatCurveTable(curve, "fpr", "tpr"),
            "fpr\ttpr\n0\t0\n0\t0.3333333333333333\n0.25\t0.5\n1\t1\n");
}

TEST(CurvePlots, SvgIsWellFormedWithTheCurveAndAnEscapedTitle) {
  const std::string svg = formatCurveSvg(curve, "ROC <AUROC 0.70> & more", "False positive rate",
                                         "True positive rate", ChanceLine::Diagonal, 0.0);
  const std::string ns = "{http://www.w3.org/2000/svg}";
  const std::string points =
      evaluateWithPythonXml(svg, "len(root.find('" + ns + "polyline').get('points').split())");
  if (points == "unavailable") GTEST_SKIP() << "python3 is not available";
  EXPECT_EQ(points, "4");
  EXPECT_EQ(evaluateWithPythonXml(svg, "root.find('" + ns + "text').text"),
            "ROC <AUROC 0.70> & more");
  // The first point (0, 0) is the plot's lower left corner, the last (1, 1) its upper right.
  EXPECT_EQ(evaluateWithPythonXml(svg, "root.find('" + ns + "polyline').get('points').split()[0]"),
            "70.00,440.00");
  // SVG y grows downwards, so going from (0, 0) to (1, 1) adds 400 to x but takes 400 from y.
  EXPECT_EQ(evaluateWithPythonXml(svg, "root.find('" + ns + "polyline').get('points').split()[-1]"),
            "470.00,40.00");
}

}  // namespace
}  // namespace kintrace::interchange
