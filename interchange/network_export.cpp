// Exporting a network as an edge list, SIF and GraphML for network viewers.
#include "interchange/network_export.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/text_input.h"
#include "interchange/link_confidence.h"
#include "interchange/number_cells.h"
#include "interchange/xml_text.h"
#include "output/name_bytes.h"
#include "output/whole_file.h"
#include "output/number_text.h"

namespace kintrace::interchange {

namespace {

const char* interactionOf(double weight) { return weight > 0.0 ? "activates" : "inhibits"; }
int signOf(double weight) { return weight > 0.0 ? 1 : -1; }

// Variable v (1-based) as the exported files write it: control characters (a tab or line end
// would break a row, an escape sequence would reach a terminal) and bytes outside valid UTF-8 (an
// XML parser refuses them) written as \xHH, as GRN.tsv and GRN.dot write them.
std::string nameOf(const VariableNames& variables, int v) {
  return nameBytesEscaped(variables.names[static_cast<std::size_t>(v - 1)]);
}

}  // namespace

std::vector<RankedLink> rankedLinks(const Matrix& network, double threshold) {
  std::vector<RankedLink> links;
  for (int i = 1; i <= network.rows(); ++i) {
    for (int j = 1; j <= network.columns(); ++j) {
      const double weight = network(i, j);
      if (weight != 0.0 && std::fabs(weight) >= threshold) links.push_back({j, i, weight, 0});
    }
  }
  std::stable_sort(links.begin(), links.end(), [](const RankedLink& a, const RankedLink& b) {
    return std::fabs(a.weight) > std::fabs(b.weight);
  });
  // Links arrive in row order of the target, then source, so the stable sort keeps that order
  // among equal magnitudes. Each pass gives link k its rank: a new rank only where |weight| drops.
  for (std::size_t k = 0; k < links.size(); ++k) {
    const bool tiedWithPrevious =
        k > 0 && std::fabs(links[k].weight) == std::fabs(links[k - 1].weight);
    links[k].rank = tiedWithPrevious ? links[k - 1].rank : static_cast<int>(k) + 1;
  }
  return links;
}

std::string formatEdgeList(const std::vector<RankedLink>& links, const VariableNames& variables,
                           const Matrix* deviation, const Matrix* support,
                           const Matrix* stability) {
  std::ostringstream out;
  out << "source\ttarget\tweight\tsign\trank" << (deviation ? "\tdeviation\tconfidence" : "")
      << (support ? "\tsupport" : "") << (stability ? "\tstability" : "") << '\n';
  for (const RankedLink& link : links) {
    out << nameOf(variables, link.source) << '\t' << nameOf(variables, link.target) << '\t'
        << shortestNumberText(link.weight) << '\t' << signOf(link.weight) << '\t' << link.rank;
    if (deviation != nullptr) {
      const double spread = (*deviation)(link.target, link.source);
      out << '\t' << shortestNumberText(spread) << '\t'
          << shortestNumberText(linkConfidence(link.weight, spread));
    }
    if (support != nullptr) {
      const double count = (*support)(link.target, link.source);
      out << '\t';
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
    linked[link.source - 1] = linked[link.target - 1] = true;
  }
  for (std::size_t v = 0; v < variables.names.size(); ++v) {
    if (!linked[v]) out << nameOf(variables, static_cast<int>(v) + 1) << '\n';
  }
  return out.str();
}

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
    path += suffix;
    return path;
  };
  return {withSuffix(".edges.tsv"), withSuffix(".sif"), withSuffix(".graphml")};
}

WriteStatus writeNetworkExports(const std::filesystem::path& prefix, const Matrix& network,
                                const VariableNames& variables, double threshold,
                                const Matrix* deviation, const Matrix* support,
                                const Matrix* stability) {
  const std::vector<RankedLink> links = rankedLinks(network, threshold);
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
