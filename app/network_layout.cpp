// The network picture's layout through Graphviz's library: one graph built in memory, laid out by
// the dot engine, its coordinates read back and the graph freed.
#include "app/network_layout.h"

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <map>
#include <memory>
#include <mutex>

namespace kintrace {
namespace {

// cgraph takes its names and values as modifiable strings.
void setAttribute(void* object, const char* name, const std::string& value) {
  std::string nameBuffer(name);
  std::string valueBuffer(value);
  std::string empty;
  agsafeset(object, nameBuffer.data(), valueBuffer.data(), empty.data());
}

struct GraphDeleter {
  GVC_t* context;
  void operator()(Agraph_t* graph) const {
    gvFreeLayout(context, graph);
    agclose(graph);
  }
};

struct ContextDeleter {
  void operator()(GVC_t* context) const { gvFreeContext(context); }
};

// Graphviz keeps global state (its plugin registry, cgraph's default dictionaries and error
// handling) that two layouts on different threads would share: one layout runs at a time.
std::mutex& graphvizMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

NetworkLayout layoutNetwork(const std::vector<std::string>& names,
                            const std::vector<ResultLink>& links) {
  NetworkLayout layout;
  const std::lock_guard<std::mutex> oneAtATime(graphvizMutex());
  const std::unique_ptr<GVC_t, ContextDeleter> context(gvContext());
  if (!context) {
    layout.error = "Graphviz could not be started";
    return layout;
  }
  std::string graphName = "network";
  const std::unique_ptr<Agraph_t, GraphDeleter> graph(
      agopen(graphName.data(), Agdirected, nullptr), GraphDeleter{context.get()});
  if (!graph) {
    layout.error = "Graphviz could not create a graph";
    return layout;
  }
  setAttribute(graph.get(), "nodesep", "0.3");
  setAttribute(graph.get(), "ranksep", "0.5");

  // Nodes in variable order, named by index so that any gene name is safe.
  std::map<int, Agnode_t*> nodes;
  for (const ResultLink& link : links) {
    for (const int variable : {link.source, link.target}) {
      if (nodes.count(variable) != 0) continue;
      std::string id = "v" + std::to_string(variable);
      Agnode_t* node = agnode(graph.get(), id.data(), 1);
      setAttribute(node, "label", names[static_cast<std::size_t>(variable)]);
      setAttribute(node, "shape", "ellipse");
      setAttribute(node, "fontsize", "12");
      nodes[variable] = node;
    }
  }
  std::vector<Agedge_t*> edges;
  for (const ResultLink& link : links) {
    Agedge_t* edge = agedge(graph.get(), nodes[link.source], nodes[link.target], nullptr, 1);
    setAttribute(edge, "arrowhead", link.weight > 0.0 ? "normal" : "tee");
    edges.push_back(edge);
  }

  if (gvLayout(context.get(), graph.get(), "dot") != 0) {
    layout.error = "Graphviz could not lay out the network";
    return layout;
  }

  // Graphviz counts y upwards from the bottom of the bounding box; the picture counts downwards.
  const boxf box = GD_bb(graph.get());
  const auto toPicture = [&box](pointf p) { return LayoutPoint{p.x - box.LL.x, box.UR.y - p.y}; };
  layout.width = box.UR.x - box.LL.x;
  layout.height = box.UR.y - box.LL.y;
  constexpr double kPointsPerInch = 72.0;
  for (const auto& [variable, node] : nodes) {
    layout.nodes.push_back({variable, names[static_cast<std::size_t>(variable)],
                            toPicture(ND_coord(node)), ND_width(node) * kPointsPerInch,
                            ND_height(node) * kPointsPerInch});
  }
  for (std::size_t e = 0; e < edges.size(); ++e) {
    LaidOutEdge laidOut;
    laidOut.link = links[e];
    const splines* spl = ED_spl(edges[e]);
    if (spl != nullptr && spl->size > 0) {
      const bezier& curve = spl->list[0];
      for (int p = 0; p < curve.size; ++p) laidOut.spline.push_back(toPicture(curve.list[p]));
      laidOut.hasHead = curve.eflag != 0;
      if (laidOut.hasHead) laidOut.head = toPicture(curve.ep);
    }
    layout.edges.push_back(std::move(laidOut));
  }
  return layout;
}

}  // namespace kintrace
