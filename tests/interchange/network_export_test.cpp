#include "interchange/network_export.h"

#include <gtest/gtest.h>

#include <array>

#include "interchange/curve_plots.h"
#include "interchange/data_file_writer.h"
#include "interchange/link_confidence.h"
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
            "source\ttarget\tweight\tsign\trank\tkind\n"
            "G2\tG1\t0.8\t1\t1\tgene\n"
            "G1\tG2\t-0.3\t-1\t2\tgene\n"
            "Input1\tG2\t0.3\t1\t2\tinput\n"
            "Input1\tG1\t-1e-06\t-1\t4\tinput\n");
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
            "source\ttarget\tweight\tsign\trank\tkind\tdeviation\tconfidence\n"
            "G2\tG1\t0.8\t1\t1\tgene\t0.5\t1.6\n"
            "G1\tG2\t-0.3\t-1\t2\tgene\t0\tinf\n"
            "Input1\tG2\t0.3\t1\t2\tinput\t2\t0.15\n"
            "Input1\tG1\t-1e-06\t-1\t4\tinput\t4\t2.5e-07\n");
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
            "source\ttarget\tweight\tsign\trank\tkind\n"
            "G\\x092\tG\\x00x\t0.8\t1\t1\tgene\n"
            "G\\x00x\tG\\x092\t-0.3\t-1\t2\tgene\n"
            "In\\x0D\\x0A1\tG\\x092\t0.3\t1\t2\tinput\n"
            "In\\x0D\\x0A1\tG\\x00x\t-1e-06\t-1\t4\tinput\n");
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

// Genes a, b, c and the input u (variables 1..4). Links: a->b 0.4, b->a -0.4, c->b 0.3, u->b 0.5,
// a->a 0.8 (a self-link), b->u 0.9 (into the input row), c->c 0.05.
struct SelectionCase {
  const char* name;
  kintrace::interchange::LinkSelection selection;
  std::vector<std::array<int, 3>> expected;  // source, target, rank
};

void PrintTo(const SelectionCase& c, std::ostream* out) { *out << c.name; }

class LinkSelections : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(LinkSelections, KeepAndRankTheLinksAsAsked) {
  Matrix network(4, 4);
  Matrix deviation(4, 4);
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 4; ++j) deviation(i, j) = 1.0;
  }
  const auto link = [&](int source, int target, double weight, double spread) {
    network(target, source) = weight;
    deviation(target, source) = spread;
  };
  link(1, 2, 0.4, 0.2);   // confidence 2
  link(2, 1, -0.4, 0.2);  // 2
  link(3, 2, 0.3, 0.0);   // inf
  link(4, 2, 0.5, 0.0);   // inf
  link(1, 1, 0.8, 0.1);   // 8
  link(2, 4, 0.9, 0.1);   // 9, into the input row
  link(3, 3, 0.05, 0.1);  // 0.5
  const Matrix confidence = linkConfidences(network, deviation);
  const std::vector<RankedLink> links =
      selectLinks(network, 3, GetParam().selection, &confidence);
  std::vector<std::array<int, 3>> got;
  for (const RankedLink& kept : links) got.push_back({kept.source, kept.target, kept.rank});
  EXPECT_EQ(got, GetParam().expected);
}

kintrace::interchange::LinkSelection selection(bool excludeSelf, std::vector<int> regulators,
                                               std::size_t topN,
                                               kintrace::interchange::LinkOrder order) {
  kintrace::interchange::LinkSelection chosen;
  chosen.excludeSelf = excludeSelf;
  chosen.regulators = std::move(regulators);
  chosen.topN = topN;
  chosen.order = order;
  return chosen;
}

constexpr auto byWeight = kintrace::interchange::LinkOrder::Weight;
constexpr auto byConfidence = kintrace::interchange::LinkOrder::Confidence;

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkSelections,
    ::testing::Values(
        // |weight| 0.5, then 0.4 twice (into a before into b), 0.3; never b->u, no self-links.
        SelectionCase{"ByWeight", selection(true, {}, 0, byWeight),
                      {{4, 2, 1}, {2, 1, 2}, {1, 2, 2}, {3, 2, 4}}},
        SelectionCase{"WithSelfLinks", selection(false, {}, 0, byWeight),
                      {{1, 1, 1}, {4, 2, 2}, {2, 1, 3}, {1, 2, 3}, {3, 2, 5}, {3, 3, 6}}},
        SelectionCase{"TopTwo", selection(true, {}, 2, byWeight), {{4, 2, 1}, {2, 1, 2}}},
        SelectionCase{"TopThreeKeepTheirTiedRanks", selection(true, {}, 3, byWeight),
                      {{4, 2, 1}, {2, 1, 2}, {1, 2, 2}}},
        SelectionCase{"Regulators", selection(true, {3, 4}, 0, byWeight), {{4, 2, 1}, {3, 2, 2}}},
        // The two infinite confidences by |weight| (0.5 before 0.3), then the two 2s, tied.
        SelectionCase{"ByConfidenceThenWeight", selection(true, {}, 0, byConfidence),
                      {{4, 2, 1}, {3, 2, 2}, {2, 1, 3}, {1, 2, 3}}},
        SelectionCase{"ByConfidenceTopOne", selection(true, {}, 1, byConfidence), {{4, 2, 1}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });


}  // namespace
}  // namespace kintrace::interchange
