// Fuzzes the network-file reader and what export does with a network it read: any bytes are
// parsed as a GRN.dat under both policies, and a network read is ranked and formatted as an edge
// list, SIF and GraphML with names taken from the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "interchange/network_export.h"
#include "interchange/network_matrix_reader.h"

using namespace kintrace::interchange;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto policy : {UnreadableFieldPolicy::Fail, UnreadableFieldPolicy::TreatAsZero}) {
    NetworkMatrix network;
    if (!parseNetworkMatrix(text, "fuzz/GRN.dat", policy, network).ok()) continue;
    VariableNames variables;
    const int n = network.weights.rows();
    // Names: slices of the input itself, so that they hold whatever bytes the input holds.
    for (int v = 0; v < n; ++v) {
      const std::size_t first = (static_cast<std::size_t>(v) * 7) % (size + 1);
      variables.names.emplace_back(text.substr(first, 9));
    }
    variables.geneCount = n > 0 ? n - 1 : 0;
    const auto links = rankedLinks(network.weights, 0.0);
    (void)formatEdgeList(links, variables);
    (void)formatSif(links, variables);
    (void)formatGraphml(links, variables);
  }
  return 0;
}
