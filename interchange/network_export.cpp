// Exporting a network as an edge list, SIF and GraphML for network viewers.
#include "interchange/network_export.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/text_input.h"
#include "interchange/link_confidence.h"
#include "interchange/link_rank.h"
#include "interchange/number_cells.h"
#include "interchange/xml_text.h"
#include "output/name_bytes.h"
#include "output/number_text.h"
#include "output/whole_file.h"

namespace kintrace::interchange {

namespace {

// A weight of 0 would count as "inhibits" here and as -1 in signOf; selectLinks drops zero
// weights, so its links do not meet that case.
const char* interactionOf(double weight) { return weight > 0.0 ? "activates" : "inhibits"; }
int signOf(double weight) { return weight > 0.0 ? 1 : -1; }

// Variable v (1-based) as the exported files write it: control characters (a tab or line end
// would break a row, an escape sequence would reach a terminal) and bytes outside valid UTF-8 (an
// XML parser refuses them) written as \xHH, as GRN.tsv and GRN.dot write them.
std::string nameOf(const VariableNames& variables, int v) {
  return nameBytesEscaped(variables.names[static_cast<std::size_t>(v - 1)]);
}

}  // namespace

// Links are filtered, given a sort key, cut to the best `topN` and then ranked. Columns are
// sources and rows targets, and `confidence`, when given, must be indexed like `network`.
std::vector<RankedLink> selectLinks(const Matrix& network, int geneCount,
                                    const LinkSelection& selection, const Matrix* confidence) {
  const int n = network.rows();
  // An empty regulator list allows every column. Numbers outside 1 to n are ignored, so a list
  // holding only such numbers selects nothing.
  std::vector<bool> allowed(static_cast<std::size_t>(n) + 1, selection.regulators.empty());
  for (const int v : selection.regulators) {
    if (v >= 1 && v <= n) allowed[static_cast<std::size_t>(v)] = true;
  }
  // Confidence order without a confidence matrix falls back to the order by |weight|.
  const bool byConfidence = selection.order == LinkOrder::Confidence && confidence != nullptr;
  struct Keyed {
    LinkRankKey key;  // (confidence, |weight|), or |weight| twice
    RankedLink link;
  };
  std::vector<Keyed> kept;
  for (int j = 1; j <= network.columns(); ++j) {
    if (!allowed[static_cast<std::size_t>(j)]) continue;
    // Rows after the genes belong to input rows, which are not targets here; rankedLinks passes
    // the full row count to include them.
    for (int i = 1; i <= std::min(geneCount, n); ++i) {
      if (selection.excludeSelf && i == j) continue;
      const double weight = network(i, j);
      // The negated comparison also drops NaN weights, which `std::fabs(weight) < threshold` would
      // let through.
      if (weight == 0.0 || !(std::fabs(weight) >= selection.threshold)) continue;
      const double magnitude = std::fabs(weight);
      const double primary = byConfidence ? (*confidence)(i, j) : magnitude;
      kept.push_back({{primary, magnitude}, {j, i, weight, 0}});
    }
  }
  const auto sameKey = [](const Keyed& a, const Keyed& b) { return sameRank(a.key, b.key); };
  // Equal keys are ordered by target and then source. This makes the order total, so the links
  // kept at the `topN` cut and the order of the output do not depend on how the unstable sorts
  // treat ties.
  const auto before = [](const Keyed& a, const Keyed& b) {
    if (ranksAhead(a.key, b.key)) return true;
    if (ranksAhead(b.key, a.key)) return false;
    if (a.link.target != b.link.target) return a.link.target < b.link.target;
    return a.link.source < b.link.source;
  };
  // A `topN` of 0 means no limit.
  const std::size_t count =
      selection.topN > 0 ? std::min(selection.topN, kept.size()) : kept.size();
  // A heap sort of every link would be several times slower than a plain sort on millions.
  const auto end = kept.begin() + static_cast<std::ptrdiff_t>(count);
  // nth_element moves the best `count` links to the front in no particular order, so only these
  // need sorting.
  if (count < kept.size()) {
    std::nth_element(kept.begin(), end, kept.end(), before);
  }
  std::sort(kept.begin(), end, before);
  // Every link of a larger key is among the first `count`, so ranks counted there are those of
  // the whole list: a new rank only where the key drops.
  std::vector<RankedLink> links;
  links.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    RankedLink link = kept[k].link;
    // Tied links share the rank of the first of them, and the next rank skips ahead: keys 0.9,
    // 0.7, 0.7, 0.5 get ranks 1, 2, 2, 4.
    link.rank = k > 0 && sameKey(kept[k], kept[k - 1]) ? links.back().rank
                                                         : static_cast<int>(k) + 1;
    links.push_back(link);
  }
  return links;
}

std::vector<RankedLink> rankedLinks(const Matrix& network, double threshold) {
  LinkSelection every;
  every.threshold = threshold;
  // Self links are kept, unlike in a selection that sets excludeSelf.
  every.excludeSelf = false;
  return selectLinks(network, network.rows(), every);
}

// Each optional matrix adds its columns when it is not null. The header and the rows must add them
// in the same order, and all three are read at (target, source).
std::string formatEdgeList(const std::vector<RankedLink>& links, const VariableNames& variables,
                           const Matrix* deviation, const Matrix* support,
                           const Matrix* stability) {
  std::ostringstream out;
  out << "source\ttarget\tweight\tsign\trank\tkind" << (deviation ? "\tdeviation\tconfidence" : "")
      << (support ? "\tsupport" : "") << (stability ? "\tstability" : "") << '\n';
  for (const RankedLink& link : links) {
    out << nameOf(variables, link.source) << '\t' << nameOf(variables, link.target) << '\t'
        << shortestNumberText(link.weight) << '\t' << signOf(link.weight) << '\t' << link.rank
        << '\t' << (link.source <= variables.geneCount ? "gene" : "input");
    if (deviation != nullptr) {
      // The confidence is computed afresh with the function linkConfidences uses, so this column
      // agrees with the order of links ranked by it.
      const double spread = (*deviation)(link.target, link.source);
      out << '\t' << shortestNumberText(spread) << '\t'
          << shortestNumberText(linkConfidence(link.weight, spread));
    }
    if (support != nullptr) {
      const double count = (*support)(link.target, link.source);
      out << '\t';
      // Support is -1 for a link its file does not list; "NA" keeps that apart from a true count
      // of 0.
      if (count < 0.0) {
        out << "NA";
      } else {
        out << static_cast<int>(count);
      }
    }
    if (stability != nullptr) {
      out << '\t' << shortestNumberText((*stability)(link.target, link.source));
    }
    out << '\n';
  }
  return out.str();
}

std::string formatSif(const std::vector<RankedLink>& links, const VariableNames& variables) {
  std::ostringstream out;
  std::vector<bool> linked(variables.names.size(), false);
  for (const RankedLink& link : links) {
    out << nameOf(variables, link.source) << '\t' << interactionOf(link.weight) << '\t'
        << nameOf(variables, link.target) << '\n';
    // Variables are numbered from 1 in links and from 0 in `linked`.
    linked[link.source - 1] = linked[link.target - 1] = true;
  }
  for (std::size_t v = 0; v < variables.names.size(); ++v) {
    // A variable without any link gets a line of its own; otherwise it would be missing from the
    // viewer's network.
    if (!linked[v]) out << nameOf(variables, static_cast<int>(v) + 1) << '\n';
  }
  return out.str();
}

// Every variable becomes a node, linked or not, so each edge finds its ends. The ids n1, n2, ...
// come from variable numbers, which leaves names free to hold characters or duplicates an XML id
// could not.
std::string formatGraphml(const std::vector<RankedLink>& links, const VariableNames& variables) {
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n"
      << "  <key id=\"name\" for=\"node\" attr.name=\"name\" attr.type=\"string\"/>\n"
      << "  <key id=\"kind\" for=\"node\" attr.name=\"kind\" attr.type=\"string\"/>\n"
      << "  <key id=\"weight\" for=\"edge\" attr.name=\"weight\" attr.type=\"double\"/>\n"
      << "  <key id=\"sign\" for=\"edge\" attr.name=\"sign\" attr.type=\"int\"/>\n"
      << "  <key id=\"interaction\" for=\"edge\" attr.name=\"interaction\" "
         "attr.type=\"string\"/>\n"
      << "  <key id=\"rank\" for=\"edge\" attr.name=\"rank\" attr.type=\"int\"/>\n"
      << "  <graph id=\"network\" edgedefault=\"directed\">\n";
  for (std::size_t v = 0; v < variables.names.size(); ++v) {
    const bool gene = static_cast<int>(v) < variables.geneCount;
    out << "    <node id=\"n" << v + 1 << "\">\n"
        << "      <data key=\"name\">" << xmlEscaped(nameOf(variables, static_cast<int>(v) + 1))
        << "</data>\n"
        << "      <data key=\"kind\">" << (gene ? "gene" : "input") << "</data>\n"
        << "    </node>\n";
  }
  for (std::size_t k = 0; k < links.size(); ++k) {
    const RankedLink& link = links[k];
    // The edge's number is its place in `links`, while the rank may be shared by ties, so only the
    // former can serve as an id.
    out << "    <edge id=\"e" << k + 1 << "\" source=\"n" << link.source << "\" target=\"n"
        << link.target << "\">\n"
        << "      <data key=\"weight\">" << shortestNumberText(link.weight) << "</data>\n"
        << "      <data key=\"sign\">" << signOf(link.weight) << "</data>\n"
        << "      <data key=\"interaction\">" << interactionOf(link.weight) << "</data>\n"
        << "      <data key=\"rank\">" << link.rank << "</data>\n"
        << "    </edge>\n";
  }
  out << "  </graph>\n</graphml>\n";
  return out.str();
}

ExportPaths exportPathsFor(const std::filesystem::path& prefix) {
  auto withSuffix = [&prefix](const char* suffix) {
    std::filesystem::path path = prefix;
    // The suffix is appended to the file name as it stands: "run.1" becomes "run.1.sif", where
    // replace_extension would have lost the ".1".
    path += suffix;
    return path;
  };
  return {withSuffix(".edges.tsv"), withSuffix(".sif"), withSuffix(".graphml")};
}

// All three files come from one list of links, so they agree on selection and ranks. Writing stops
// at the first failure, and files written before it stay.
WriteStatus writeNetworkExports(const std::filesystem::path& prefix, const Matrix& network,
                                const VariableNames& variables, const LinkSelection& selection,
                                const Matrix* deviation, const Matrix* support,
                                const Matrix* stability) {
  Matrix confidence;
  // The matrix is built only when the order needs it. Left empty, it is passed on as null and
  // selectLinks orders by |weight|.
  if (selection.order == LinkOrder::Confidence && deviation != nullptr) {
    confidence = linkConfidences(network, *deviation);
  }
  const std::vector<RankedLink> links = selectLinks(network, variables.geneCount, selection,
                                                    confidence.empty() ? nullptr : &confidence);
  const ExportPaths paths = exportPathsFor(prefix);
  if (auto status = writeWholeFile(paths.edgeList,
                                   formatEdgeList(links, variables, deviation, support, stability));
      !status.ok) {
    return status;
  }
  if (auto status = writeWholeFile(paths.sif, formatSif(links, variables)); !status.ok) {
    return status;
  }
  return writeWholeFile(paths.graphml, formatGraphml(links, variables));
}

}  // namespace kintrace::interchange
