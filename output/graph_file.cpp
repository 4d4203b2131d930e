#include "output/graph_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <set>
#include <string>

#include "atomic_file.h"
#include "output/name_bytes.h"
#include "output/record_layout.h"
#include "output/rows_in_order.h"
#include "output/renderers.h"
#include "output/text_record_writer.h"

namespace kintrace {
namespace {

// Columns of a stored variable name.

// One line of the fixed header: its text and the length it is blank-padded to.
struct HeaderLine {
  std::string_view text;
  std::size_t storedLength;
};

// The graph, node and edge defaults that open every graph file.
constexpr std::array<HeaderLine, 27> kHeader = {{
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
}};

constexpr std::string_view kPositiveEdgeAttributes = "\t\t[color=\"red\", arrowhead=\"normal\"]";
constexpr std::string_view kNegativeEdgeAttributes = "\t\t[color=\"blue\", arrowhead=\"tee\"] ";
constexpr std::string_view kClosingLine = "\t} ";

bool isAsciiLetterOrUnderscore(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// DOT's words that cannot serve as an unquoted identifier, in any letter case.
bool isDotKeyword(std::string_view word) {
  static constexpr std::array<std::string_view, 6> keywords = {"node",     "edge",  "graph",
                                                               "digraph", "subgraph", "strict"};
  return std::any_of(keywords.begin(), keywords.end(), [&](std::string_view keyword) {
    return keyword.size() == word.size() &&
           std::equal(keyword.begin(), keyword.end(), word.begin(), [](char a, char b) {
             return a == std::tolower(static_cast<unsigned char>(b));
           });
  });
}

// A DOT numeral: [-]?( .[0-9]+ | [0-9]+(.[0-9]*)? ).
bool isDotNumeral(std::string_view word) {
  if (!word.empty() && word.front() == '-') word.remove_prefix(1);
  const auto point = word.find('.');
  const auto before = word.substr(0, point);
  const auto after = point == std::string_view::npos ? std::string_view{} : word.substr(point + 1);
  const bool digitsOnly = std::all_of(before.begin(), before.end(), isAsciiDigit) &&
                          std::all_of(after.begin(), after.end(), isAsciiDigit);
  return digitsOnly && (!before.empty() || !after.empty());
}

// An unquoted DOT identifier: ASCII letters, digits and underscores, not starting with a digit,
// and not a keyword. (DOT also takes bytes from 128 up, but how it reads them depends on the
// charset of the graph, so such names are quoted.)
bool isDotIdentifier(std::string_view word) {
  return !word.empty() && isAsciiLetterOrUnderscore(word.front()) &&
         std::all_of(word.begin(), word.end(),
                     [](char c) { return isAsciiLetterOrUnderscore(c) || isAsciiDigit(c); }) &&
         !isDotKeyword(word);
}

// The content of a quoted DOT string that reads back as `word`: '"' and '\\' escaped by a
// backslash, a control character other than the tab (which DOT would take into the name raw, a
// NUL ending it early) written as \\xHH, which Graphviz keeps as the four visible characters \xHH.
// A byte outside valid UTF-8 is written the same way, so the file stays valid UTF-8 (the charset
// Graphviz reads by default).
std::string dotQuotedContent(std::string_view word) {
  std::string content;
  std::size_t position = 0;
  while (position < word.size()) {
    const char c = word[position];
    const auto byte = static_cast<unsigned char>(c);
    const std::size_t length = utf8SequenceLength(word, position);
    if (length == 0 || (byte < 0x20 && c != '\t') || byte == 0x7F) {
      char escaped[6];
      std::snprintf(escaped, sizeof escaped, "\\\\x%02X", byte);
      content += escaped;
      ++position;
      continue;
    }
    if (c == '"' || c == '\\') content += '\\';
    content.append(word.substr(position, length));
    position += length;
  }
  return content;
}

std::string_view withoutPadding(std::string_view stored) {
  return stored.substr(0, stored.find_last_not_of(' ') + 1);  // npos + 1 == 0 for all blanks
}

}  // namespace

std::string graphNodeField(std::string_view name) {
  const std::string stored = renderText(name, geneNameWidth);
  const std::string_view word = withoutPadding(stored);
  if (isDotIdentifier(word) || isDotNumeral(word)) return stored;
  // The trailing padding is left outside the quotes, so a quoted name stands for the same node
  // identity as an unquoted one would (DOT reads trailing blanks of an unquoted name as whitespace
  // too) and the node's label shows the name without padding. A backslash is doubled: Graphviz
  // keeps "\\" inside a quoted string, so the name still reads back distinct from every other
  // name, and a name ending in a backslash does not escape the closing quote.
  std::string quoted = "\"" + dotQuotedContent(word) + "\"";
  if (quoted.size() < static_cast<std::size_t>(geneNameWidth)) {
    quoted.resize(static_cast<std::size_t>(geneNameWidth), ' ');
  }
  return quoted;
}

WriteStatus writeNetworkGraphFile(const std::filesystem::path& directory,
                                  std::span<const std::string> names,
                                  std::span<const double> network, int n, double threshold,
                                  int threads) {
  const auto count = static_cast<std::size_t>(n < 0 ? 0 : n);
  if (n < 0 || names.size() < count || network.size() < count * count) {
    return WriteStatus::failure("cannot write " + (directory / networkGraphFileName).string() +
                                ": " + std::to_string(names.size()) + " names and " +
                                std::to_string(network.size()) + " matrix values given for " +
                                std::to_string(n) + " variables");
  }
  const auto isEdge = [threshold](double w) { return w > threshold || w < -threshold; };
  std::vector<bool> onAnEdge(count, false);
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = 0; j < count; ++j) {
      if (isEdge(network[i + j * count])) onAnEdge[i] = onAnEdge[j] = true;
    }
  }
  // A variable whose stored name equals an earlier one's gets a node of its own: an ID that no
  // stored name can have (the padded name, '#' and its number make more than 9 characters)
  // with the name as its label, declared before the edges. The first keeps the plain field, so a
  // file without such names is unchanged.
  std::vector<std::string> fields;
  std::vector<std::string> nodeStatements;
  std::set<std::string> fieldsTaken;
  fields.reserve(count);
  for (std::size_t v = 0; v < count; ++v) {
    fields.push_back(graphNodeField(names[v]));
    if (fieldsTaken.insert(fields.back()).second) continue;
    const std::string stored = renderText(names[v], geneNameWidth);
    std::string padded = dotQuotedContent(withoutPadding(stored));
    padded.resize(std::max(padded.size(), static_cast<std::size_t>(geneNameWidth)), ' ');
    fields.back() = "\"" + padded + "#" + std::to_string(v + 1) + "\"";
    if (onAnEdge[v]) {
      nodeStatements.push_back("\t\t" + fields.back() + " [label=\"" +
                               dotQuotedContent(withoutPadding(stored)) + "\"]");
    }
  }

  // Edge line: source name, "  ->  ", target name; the names are already laid out to 9 columns
  // (more for a quoted name), so they are written at their full length.
  static const RecordLayout edgeLayout{field::fullText(), field::literal("  ->  "),
                                       field::fullText()};
  const auto writeTextLine = [](TextRecordWriter& out, std::string_view text) {
    const FreeFormValue value[] = {text};
    out.writeFreeForm(value);
  };
  return detail::writeFileAtomically(directory, networkGraphFileName, [&](TextRecordWriter& out) {
    for (const auto& line : kHeader) {
      std::string padded(line.text);
      padded.resize(line.storedLength, ' ');
      writeTextLine(out, padded);
    }
    for (const std::string& statement : nodeStatements) writeTextLine(out, statement);
    // Targets in row order, sources across the row; both tests are strict, NaN passes neither.
    // Each target's records are whole lines, rendered by a writer of its own.
    writeRowsInOrder(
        count, threads,
        [&](std::size_t i, std::string& bytes) {
          TextRecordWriter target;
          target.openInMemory(bytes);
          for (std::size_t j = 0; j < count; ++j) {
            const double w = network[i + j * count];
            if (!isEdge(w)) continue;
            const bool positive = w > threshold;
            const RecordValue ends[] = {std::string_view(fields[j]), std::string_view(fields[i])};
            target.writeLaidOut(edgeLayout, ends);
            writeTextLine(target, positive ? kPositiveEdgeAttributes : kNegativeEdgeAttributes);
          }
          (void)target.close();
        },
        [&](std::string_view bytes) { out.writeRendered(bytes); });
    writeTextLine(out, kClosingLine);
  });
}

}  // namespace kintrace
