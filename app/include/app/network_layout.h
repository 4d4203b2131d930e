#pragma once

#include <string>
#include <vector>

#include "app/link_list.h"

namespace kintrace {

// A point of the picture, in points (1/72 inch), y growing downwards from the top-left corner.
struct LayoutPoint {
  double x = 0.0;
  double y = 0.0;
};

struct LaidOutNode {
  int variable = 0;  // index into the run's names
  std::string name;
  LayoutPoint centre;
  double width = 0.0;   // of the node's ellipse
  double height = 0.0;
};

struct LaidOutEdge {
  ResultLink link;
  // The edge as a cubic Bezier spline: the first point, then three points per piece.
  std::vector<LayoutPoint> spline;
  // Where the arrowhead (activation) or tee (repression) ends: the spline stops short of it.
  bool hasHead = false;
  LayoutPoint head;
};

struct NetworkLayout {
  double width = 0.0;   // bounding box of the whole picture
  double height = 0.0;
  std::vector<LaidOutNode> nodes;  // the variables that take part in a link, in index order
  std::vector<LaidOutEdge> edges;  // in the order of `links`
  std::string error;               // empty on success
};

// Lays out `links` between the variables named by `names` as a directed graph with Graphviz's
// dot layout, in this process, without files. Activations end in an arrowhead, repressions in a
// tee; a link from a variable to itself is a loop. On failure returns an empty layout whose
// `error` says why. May be called from any thread: calls are serialised (Graphviz's library keeps
// global state), so a second caller waits until the first layout is done.
NetworkLayout layoutNetwork(const std::vector<std::string>& names,
                            const std::vector<ResultLink>& links);

}  // namespace kintrace
