/*
 * Checks the DOT text written for a gene network in two ways: byte for byte against expected
 * strings, and by letting the dot program read it. Most byte tests turn readable rows into a
 * column-major matrix, write GRN.dot into a scratch folder of their own, and compare it with a
 * header, edge blocks and a closing line put together from shared pieces. Name quoting is tested
 * directly on the field function, without a file. The Graphviz fixture writes a ring of edges,
 * runs dot on it and counts nodes and edges in the SVG, so it catches output that matches the
 * expected bytes but that dot would refuse.
 */
#include "output/graph_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "record_lines.h"

namespace kintrace {
namespace {

using testing::readWholeFile;
using testing::ScratchFolder;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The header lines: text (\t is a tab) and the length each is padded to with blanks.
const std::vector<std::pair<std::string, std::size_t>> kHeaderLines = {
    {"digraph \"Gene regulatory network\" {", 35},
    {"\t\tgraph", 35},
    {"\t\t[", 35},
    {"\tcenter=\"true\"", 38},
    {"\t\t\toverlap=\"false\"", 32},
    {"\t\t\tDamping=0.999", 32},
    {"\t\t\tfontname=\"Helvetica\"", 32},
    {"\t\t\tmaxiter=1000000", 32},
    {"\t\t\tsplines=\"true\"", 32},
    {"\t\t\tsep=0.8", 32},
    {"\t\t\tepsilon=0.0000001", 32},
    {"\t\t\tratio=\"auto\"", 32},
    {"\t\t]", 35},
    {"\t\tnode", 35},
    {"\t\t[", 35},
    {"\t\t\tfontsize=20", 32},
    {"\t\t\tfontname=\"Helvetica-bold\"", 32},
    {"\t\t\tshape=\"circle\"", 32},
    {"\t\t\tstyle=\"bold\"", 32},
    {"\t\t]", 35},
    {"\t\tedge", 35},
    {"\t\t[", 35},
    {"\t\t\tfontsize=18", 33},
    {"\t\t\tfontname=\"Helvetica\"", 32},
    {"\t\t\tarrowsize=2.0", 33},
    {"\t\t\tlen=2.5", 32},
    {"\t\t]", 35},
};

// Each line is one blank, the text padded to its length, and CRLF. For the second entry, the text
// has 7 characters and the length is 35, so 28 blanks follow and the line takes 1 + 35 + 2 = 38
// bytes.
std::string expectedHeader() {
  std::string header;
  for (const auto& [text, length] : kHeaderLines) {
    // The subtraction is unsigned, so no text in the table may be longer than its length; a longer
    // one would wrap to a huge blank count.
    header += " " + text + std::string(length - text.size(), ' ') + "\r\n";
  }
  return header;
}

// The attribute line that follows an edge line: red with a normal head for a positive effect, blue
// with a tee for a negative one. The blank before CRLF in the blue and closing lines is part of
// the compared bytes.
const std::string kRed = " \t\t[color=\"red\", arrowhead=\"normal\"]\r\n";
const std::string kBlue = " \t\t[color=\"blue\", arrowhead=\"tee\"] \r\n";
const std::string kClosing = " \t} \r\n";

// Takes both names as they must appear in the file, already padded and quoted, so that a test
// spells out the quoting it expects.
std::string edge(const std::string& source, const std::string& target) {
  return source + "  ->  " + target + "\r\n";
}

// Lays out square rows column by column: row i is the target and column j the source. In a 2 x 2
// network, rows[0][1] lands at index 0 + 1 * 2 = 2 and stands for the edge from the second gene to
// the first.
std::vector<double> fromRows(const std::vector<std::vector<double>>& rows) {
  const auto n = rows.size();
  std::vector<double> matrix(n * n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) matrix[i + j * n] = rows[i][j];
  }
  return matrix;
}

std::string writeAndRead(const std::vector<std::string>& names, const std::vector<double>& network,
                         double threshold) {
  ScratchFolder folder;
  // The number of names is passed as the network's size, so `network` must hold its square in
  // values.
  const auto status = writeNetworkGraphFile(folder.path(), names, network,
                                            static_cast<int>(names.size()), threshold);
  EXPECT_TRUE(status.ok) << status.message;
  return readWholeFile(folder.path() / "GRN.dot");
}

// The literal comparisons pin down the helper itself, since the other tests build their expected
// text with it. With no genes, the closing line follows the header directly.
TEST(NetworkGraphFile, HeaderLinesArePaddedToTheirStoredLength) {
  const auto header = expectedHeader();
  EXPECT_EQ(header.substr(0, 38), " digraph \"Gene regulatory network\" {\r\n");
  EXPECT_EQ(header.substr(38, 38), " \t\tgraph" + std::string(28, ' ') + "\r\n");
  EXPECT_EQ(writeAndRead({}, {}, 0.000001), header + kClosing);
}

// Row 0, column 1 holds 0.8, which gives the red edge G2 -> G1; row 1, column 0 holds -0.3, which
// gives the blue edge G1 -> G2. The edge into G1 comes first because targets go in row order.
TEST(NetworkGraphFile, TwoGeneExampleHasOneRedAndOneBlueEdge) {
  const std::vector<std::string> names = {"G1       ", "G2       "};
  const auto network = fromRows({{0.0, 0.8}, {-0.3, 0.0}});
  EXPECT_EQ(writeAndRead(names, network, 0.000001),
            expectedHeader() + edge("G2       ", "G1       ") + kRed +
                edge("G1       ", "G2       ") + kBlue + kClosing);
}

struct ThresholdCase {
  // Becomes the last part of the test's name, so it must be unique within the suite and made of
  // letters, digits or underscores.
  const char* name;
  std::vector<std::vector<double>> rows;
  double threshold;
  std::string expectedEdges;
};

class GraphThresholds : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(GraphThresholds, WritesEdgesThatPassTheStrictTests) {
  const std::vector<std::string> names = {"A        ", "B        "};
  EXPECT_EQ(writeAndRead(names, fromRows(GetParam().rows), GetParam().threshold),
            expectedHeader() + GetParam().expectedEdges + kClosing);
}

// Must equal the names in the test body above; plain identifiers of full width are written as
// stored.
const std::string kA = "A        ";
const std::string kB = "B        ";

// The cases fit a red test, value > threshold, tried first, and a blue test, value < -threshold,
// tried only when red fails. At threshold -0.5, 0.0 passes both and is red, while -0.5 is not
// above -0.5 but is below 0.5 and is blue. A NaN fails both comparisons, whatever the threshold.
INSTANTIATE_TEST_SUITE_P(
    Cases, GraphThresholds,
    ::testing::Values(
        ThresholdCase{"zerosGiveNoEdges", {{0.0, 0.0}, {0.0, 0.0}}, 0.000001, ""},
        ThresholdCase{"equalToThresholdGivesNoEdge", {{0.5, -0.5}, {0.0, 0.0}}, 0.5, ""},
        ThresholdCase{"zeroThresholdTakesEveryNonZero",
                      {{0.0, 1.0E-300}, {-0.0, -2.0}},
                      0.0,
                      edge(kB, kA) + kRed + edge(kB, kB) + kBlue},
        // A negative threshold: every number gives an edge, red only above the threshold.
        ThresholdCase{"negativeThreshold",
                      {{0.0, -0.5}, {-1.0, kNaN}},
                      -0.5,
                      edge(kA, kA) + kRed + edge(kB, kA) + kBlue + edge(kA, kB) + kBlue},
        ThresholdCase{"notANumberGivesNoEdge", {{kNaN, 1.0}, {0.0, 0.0}}, 0.1, edge(kB, kA) + kRed},
        // Targets in row order: edges into A (sources A, B) before edges into B.
        ThresholdCase{"rowOrderOfTargets",
                      {{1.0, 2.0}, {3.0, -4.0}},
                      0.1,
                      edge(kA, kA) + kRed + edge(kB, kA) + kRed + edge(kA, kB) + kRed +
                          edge(kB, kB) + kBlue}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

struct NameCase {
  const char* name;
  // Nine bytes wide, padded with blanks on the right, except in the case that tests a short name.
  std::string stored;
  std::string expected;
};

class GraphNodeNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(GraphNodeNames, QuotesOnlyNamesDotCannotRead) {
  EXPECT_EQ(graphNodeField(GetParam().stored), GetParam().expected);
}

// Trailing blanks are dropped before quoting and put back after the closing quote as far as nine
// bytes allow: G-1 becomes five characters and four blanks, while ABCD-FGHI grows to eleven.
// Leading blanks stay inside the quotes. Width counts bytes, so the two-byte letter in the
// nonAscii case leaves two blanks. The nul case passes its length because a string built from the
// bare literal would end at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, GraphNodeNames,
    ::testing::Values(NameCase{"identifier", "G1       ", "G1       "},
                      NameCase{"underscoreFirst", "_x1      ", "_x1      "},
                      NameCase{"fullWidth", "ABCDEFGHI", "ABCDEFGHI"},
                      NameCase{"numeral", "123      ", "123      "},
                      NameCase{"signedDecimal", "-1.5     ", "-1.5     "},
                      NameCase{"shortNameGetsLeadingBlanks", "G1", "\"       G1\""},
                      NameCase{"hyphen", "G-1      ", "\"G-1\"    "},
                      NameCase{"innerBlank", "G 1      ", "\"G 1\"    "},
                      NameCase{"leadingBlank", " G1      ", "\" G1\"    "},
                      NameCase{"dot", "a.b      ", "\"a.b\"    "},
                      NameCase{"twoPoints", "1.2.3    ", "\"1.2.3\"  "},
                      NameCase{"digitFirst", "1abc     ", "\"1abc\"   "},
                      NameCase{"loneMinus", "-        ", "\"-\"      "},
                      NameCase{"keyword", "node     ", "\"node\"   "},
                      NameCase{"keywordAnyCase", "DiGraph  ", "\"DiGraph\""},
                      NameCase{"allBlank", "         ", "\"\"       "},
                      NameCase{"tab", "G\t1      ", "\"G\t1\"    "},
                      NameCase{"quote", "a\"b      ", "\"a\\\"b\"   "},
                      NameCase{"trailingBackslash", "ab\\      ", "\"ab\\\\\"   "},
                      NameCase{"nonAscii", "G\xC3\xA8ne    ", "\"G\xC3\xA8ne\"  "},
                      NameCase{"fullWidthQuoted", "ABCD-FGHI", "\"ABCD-FGHI\""},
                      // Control characters but the tab are written as \\xHH, which Graphviz
                      // shows as \xHH.
                      NameCase{"escapeAndBell", "a\x1B]b\x07    ", "\"a\\\\x1B]b\\\\x07\""},
                      NameCase{"nul", std::string("n\0l      ", 9), "\"n\\\\x00l\""}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// The hyphenated name must be quoted both as target and as source, while G2 keeps its stored form.
TEST(NetworkGraphFile, QuotedNameChangesOnlyItsEdgeLines) {
  const std::vector<std::string> names = {"G-1      ", "G2       "};
  const auto network = fromRows({{0.0, 0.8}, {-0.3, 0.0}});
  EXPECT_EQ(writeAndRead(names, network, 0.000001),
            expectedHeader() + edge("G2       ", "\"G-1\"    ") + kRed +
                edge("\"G-1\"    ", "G2       ") + kBlue + kClosing);
}

// Equal stored names keep a node each: the second gets an ID of its own, labelled with the name.
TEST(NetworkGraphFile, EqualNamesKeepANodeEach) {
  ScratchFolder folder;
  const std::vector<std::string> names = {"geneAlpha", "G2       ", "geneAlpha", "geneAlpha"};
  // Edges: 1 -> 2 (red), 3 -> 2 (blue); variable 4 has no edge.
  const auto network = fromRows({{0, 0, 0, 0}, {0.5, 0, -0.5, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
  ASSERT_TRUE(writeNetworkGraphFile(folder.path(), names, network, 4, 0.000001).ok);
  // The new ID is the name with # and the variable's number counted from 1, quoted because of the
  // #. Its label line comes before the edges. Variable 4 shares the name too but has no edge, so
  // no line is expected for it.
  EXPECT_EQ(readWholeFile(folder.path() / "GRN.dot"),
            expectedHeader() + " \t\t\"geneAlpha#3\" [label=\"geneAlpha\"]\r\n" +
                edge("geneAlpha", "G2       ") + kRed + edge("\"geneAlpha#3\"", "G2       ") +
                kBlue + kClosing);
}

TEST(NetworkGraphFile, TooFewNamesIsRefused) {
  ScratchFolder folder;
  const std::vector<std::string> names = {"G1       "};
  // The network has all four values for two genes, so only the short name list can cause the
  // refusal.
  const auto status = writeNetworkGraphFile(folder.path(), names, std::vector<double>(4), 2, 0.0);
  EXPECT_FALSE(status.ok);
  EXPECT_NE(status.message.find("GRN.dot"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "GRN.dot"));
}

// Graphviz reads the file: dot lays it out as SVG, and the SVG holds one group per node and edge.
class GraphvizReadsGraphFile : public ::testing::Test {
 protected:
  // A skip in SetUp also keeps the test body from running, so machines without Graphviz report
  // these tests as skipped, not failed.
  void SetUp() override {
    if (std::system("command -v dot > /dev/null 2>&1") != 0) GTEST_SKIP() << "dot not installed";
  }

  struct DotResult {
    // Stays -1 when the pipe cannot be opened, and is set to -1 when the command did not exit
    // normally.
    int exitCode = -1;
    std::string output;  // SVG and messages
  };

  // Standard error is merged into the output, which lets callers look for warnings and print dot's
  // messages when a check fails.
  DotResult runDot(const std::filesystem::path& file) {
    const std::string command = "dot -Tsvg '" + file.string() + "' 2>&1";
    DotResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, read);
    // Comes after the output has been read to its end: closing earlier could cut dot off while it
    // still writes and change its exit status.
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
  }

  static int count(const std::string& text, const std::string& what) {
    int found = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++found;
    return found;
  }

  // Writes GRN.dot for `names` with a ring of edges i -> i+1 (alternately positive and negative)
  // and checks that dot reads every node and edge.
  void expectDotReadsRing(const std::vector<std::string>& names) {
    const auto n = names.size();
    std::vector<double> network(n * n, 0.0);
    for (std::size_t source = 0; source < n; ++source) {
      const auto target = (source + 1) % n;
      // Column-major as in fromRows. With five names, source 4 wraps to target 0 and sets index 0
      // + 4 * 5 = 20 to 0.7.
      network[target + source * n] = source % 2 == 0 ? 0.7 : -0.7;
    }
    ASSERT_TRUE(writeNetworkGraphFile(folder.path(), names, network, static_cast<int>(n),
                                      0.000001)
                    .ok);
    const auto result = runDot(folder.path() / "GRN.dot");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(count(result.output, "class=\"edge\""), static_cast<int>(n));
    // Every name has an edge in the ring, so a smaller count means that dot merged two of them
    // into one node.
    EXPECT_EQ(count(result.output, "class=\"node\""), static_cast<int>(n));
    EXPECT_EQ(result.output.find("Warning"), std::string::npos) << result.output;
  }

  ScratchFolder folder;
};

TEST_F(GraphvizReadsGraphFile, PlainNamesAsStored) {
  expectDotReadsRing({"G1       ", "gene_22  ", "X9       ", "17       ", "-2.5     "});
}

TEST_F(GraphvizReadsGraphFile, NamesThatNeedQuoting) {
  expectDotReadsRing({"G-1      ", "G 1      ", "node     ", "1abc     ", "a\"b      ",
                      "ab\\      ", "G\xC3\xA8ne    ", "a.b      ", "ABCD-FGHI", "         "});
}

// Two pairs of equal names are among the six, so six nodes in the SVG show that each duplicate got
// an ID of its own.
TEST_F(GraphvizReadsGraphFile, ControlCharactersAndEqualNames) {
  expectDotReadsRing({"a\x1B]0;x\x07 ", std::string("n\0l      ", 9), "geneAlpha", "geneAlpha",
                      "ab       ", "ab       "});
}

// The check above can fail: the same names written unquoted are rejected by dot.
TEST_F(GraphvizReadsGraphFile, UnquotedNamesWouldBeRejected) {
  const auto file = folder.path() / "raw.dot";
  // Written directly, without the graph writer: a hyphen cannot stand inside an unquoted DOT
  // identifier, and node is a reserved word.
  testing::writeFileBytes(file, "digraph g {\r\n G-1        ->  node     \r\n}\r\n");
  const auto result = runDot(file);
  EXPECT_NE(result.exitCode, 0) << result.output;
}

}  // namespace
}  // namespace kintrace
