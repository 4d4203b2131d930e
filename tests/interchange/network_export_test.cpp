#include "interchange/network_export.h"

#include <gtest/gtest.h>

#include "interchange/curve_plots.h"
#include "interchange/data_file_writer.h"
#include "python_xml_check.h"
#include "test_support/comma_decimal_locale.h"

namespace kintrace::interchange {
namespace {

// Three genes and one input row. Links (target <- source): G1 <- G2 0.8, G1 <- Input1 -0.000001
// (exactly the threshold), G2 <- G1 -0.3 and G2 <- Input1 0.3 (tied in magnitude), G1 <- G1
// 0.0000005 (below the threshold). The third gene has no link.
class SmallNetwork : public ::testing::Test {
 protected:
  SmallNetwork() : network(4, 4) {
    network(1, 2) = 0.8;
    network(1, 4) = -0.000001;
    network(2, 1) = -0.3;
    network(2, 4) = 0.3;
    network(1, 1) = 0.0000005;
    variables.names = {"G1", "G2", "G<3>&", "Input1"};
    variables.geneCount = 3;
  }
  Matrix network;
  VariableNames variables;
  const double threshold = 0.000001;
};

TEST_F(SmallNetwork, LinksAreRankedByMagnitudeWithTiesSharingARank) {
  std::vector<RankedLink> links = rankedLinks(network, threshold);
  ASSERT_EQ(links.size(), 4u);
  const RankedLink expected[] = {{2, 1, 0.8, 1}, {1, 2, -0.3, 2}, {4, 2, 0.3, 2},
                                 {4, 1, -0.000001, 4}};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(links[k].source, expected[k].source) << k;
    EXPECT_EQ(links[k].target, expected[k].target) << k;
    EXPECT_EQ(links[k].weight, expected[k].weight) << k;
    EXPECT_EQ(links[k].rank, expected[k].rank) << k;
  }
  // A threshold of 0 adds the tiny self-link but never the zero entries.
  EXPECT_EQ(rankedLinks(network, 0.0).size(), 5u);
}

TEST_F(SmallNetwork, EdgeListAndSifLayout) {
  std::vector<RankedLink> links = rankedLinks(network, threshold);
  EXPECT_EQ(formatEdgeList(links, variables),
            "source\ttarget\tweight\tsign\trank\n"
            "G2\tG1\t0.8\t1\t1\n"
            "G1\tG2\t-0.3\t-1\t2\n"
            "Input1\tG2\t0.3\t1\t2\n"
            "Input1\tG1\t-1e-06\t-1\t4\n");
  EXPECT_EQ(formatSif(links, variables),
            "G2\tactivates\tG1\n"
            "G1\tinhibits\tG2\n"
            "Input1\tactivates\tG2\n"
            "Input1\tinhibits\tG1\n"
            "G<3>&\n");
}

// With the run's deviations the edge list gains two columns; each confidence is |weight| divided
// by a power of two here, so the expected decimals are exact.
TEST_F(SmallNetwork, EdgeListWithDeviationAndConfidence) {
  Matrix deviation(4, 4);
  deviation(1, 2) = 0.5;  // 0.8 / 0.5
  deviation(2, 1) = 0.0;  // every dataset agrees: infinite confidence
  deviation(2, 4) = 2.0;  // 0.3 / 2
  deviation(1, 4) = 4.0;  // 1e-06 / 4
  EXPECT_EQ(formatEdgeList(rankedLinks(network, threshold), variables, &deviation),
            "source\ttarget\tweight\tsign\trank\tdeviation\tconfidence\n"
            "G2\tG1\t0.8\t1\t1\t0.5\t1.6\n"
            "G1\tG2\t-0.3\t-1\t2\t0\tinf\n"
            "Input1\tG2\t0.3\t1\t2\t2\t0.15\n"
            "Input1\tG1\t-1e-06\t-1\t4\t4\t2.5e-07\n");
}

// The user's locale changes no byte of any writer: the edge list, SIF, GraphML, a curve's table and
// SVG, and import's data file, under a locale whose decimal mark is a comma, equal those of the C
// locale.
TEST_F(SmallNetwork, WritersGiveTheSameBytesUnderACommaDecimalLocale) {
  Matrix deviation(4, 4);
  deviation(1, 2) = 0.5;
  ImportedTimeCourses data;
  data.geneNames = {"G1", "G2"};
  data.priorLinks = Matrix(2, 2);
  data.courses.push_back({"t.tsv, lines 2-4", {0.0, 0.5, 1.25}, Matrix(2, 3)});
  data.courses[0].values(1, 2) = 0.1;
  data.courses[0].values(2, 3) = -2.75;
  const std::vector<CurvePoint> curve = {{0.0, 0.0}, {0.25, 0.5}, {1.0, 1.0}};
  const auto everything = [&] {
    const std::vector<RankedLink> links = rankedLinks(network, threshold);
    return formatEdgeList(links, variables, &deviation) + formatSif(links, variables) +
           formatGraphml(links, variables) + formatCurveTable(curve, "x", "y") +
           formatCurveSvg(curve, "t", "x", "y", ChanceLine::Horizontal, 0.25) +
           formatMultipleDatasetFile(data);
  };
  const std::string inC = everything();
  ASSERT_NE(inC.find("0.10000000000000001"), std::string::npos);
  ASSERT_NE(inC.find("\n0.25\t0.5\n"), std::string::npos);
  kintrace::testing::CommaDecimalLocale comma;
  ASSERT_TRUE(comma.active()) << comma.problem();
  EXPECT_EQ(everything(), inC);
}

TEST_F(SmallNetwork, GraphmlIsWellFormedWithEveryNodeAndKeptEdge) {
  const std::string graphml = formatGraphml(rankedLinks(network, threshold), variables);
  const std::string ns = "{http://graphml.graphdrawing.org/xmlns}";
  const std::string counts = evaluateWithPythonXml(
      graphml, "len(root.findall('.//" + ns + "node')), len(root.findall('.//" + ns + "edge'))");
  if (counts == "unavailable") GTEST_SKIP() << "python3 is not available";
  EXPECT_EQ(counts, "4 4");
  // The third node's name survives XML escaping; the first edge runs n2 -> n1 with weight 0.8.
  EXPECT_EQ(evaluateWithPythonXml(graphml, "root.findall('.//" + ns + "node')[2][0].text"),
            "G<3>&");
  EXPECT_EQ(evaluateWithPythonXml(
                graphml, "[(e.get('source'), e.get('target'), e[0].text, e[1].text) for e in "
                         "root.findall('.//" + ns + "edge')][0]"),
            "('n2', 'n1', '0.8', '1')");
  EXPECT_EQ(evaluateWithPythonXml(graphml, "root.findall('.//" + ns + "node')[3][1].text"),
            "input");
}

// Control characters in names (a NUL, a tab, an escape sequence) are written as \xHH: every
// line of the edge list and SIF keeps its columns, and the GraphML stays well-formed XML (which
// cannot hold these characters at all).
TEST_F(SmallNetwork, ControlCharactersInNamesAreEscaped) {
  variables.names = {std::string("G\0x", 3), "G\t2", "\x1B]0;t\x07", "In\r\n1"};
  const std::vector<RankedLink> links = rankedLinks(network, threshold);
  EXPECT_EQ(formatEdgeList(links, variables),
            "source\ttarget\tweight\tsign\trank\n"
            "G\\x092\tG\\x00x\t0.8\t1\t1\n"
            "G\\x00x\tG\\x092\t-0.3\t-1\t2\n"
            "In\\x0D\\x0A1\tG\\x092\t0.3\t1\t2\n"
            "In\\x0D\\x0A1\tG\\x00x\t-1e-06\t-1\t4\n");
  // The SIF's last line lists the unlinked third variable.
  const std::string sif = formatSif(links, variables);
  EXPECT_EQ(sif.substr(sif.rfind('\n', sif.size() - 2) + 1), "\\x1B]0;t\\x07\n");
  const std::string graphml = formatGraphml(links, variables);
  const std::string ns = "{http://graphml.graphdrawing.org/xmlns}";
  const std::string name =
      evaluateWithPythonXml(graphml, "root.findall('.//" + ns + "node')[2][0].text");
  if (name == "unavailable") GTEST_SKIP() << "python3 is not available";
  EXPECT_EQ(name, "\\x1B]0;t\\x07");
}

}  // namespace
}  // namespace kintrace::interchange
