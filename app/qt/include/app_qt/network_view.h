#pragma once

#include <QGraphicsView>
#include <QString>

#include <string>
#include <vector>

#include "app/link_list.h"
#include "app/network_layout.h"

namespace kintrace {

// The network picture: Graphviz's layout drawn on a QGraphicsScene. Edge widths grow with
// |weight|; activations are red with an arrowhead, repressions blue with a tee; nodes carry the
// variables' names. The wheel zooms, dragging pans.
class NetworkView : public QGraphicsView {
  Q_OBJECT

 public:
  explicit NetworkView(QWidget* parent = nullptr);

  // Lays out and draws `links` between the variables named by `names`; an empty list clears the
  // picture. A layout failure is drawn as its message.
  void showNetwork(const std::vector<std::string>& names, const std::vector<ResultLink>& links);

  const NetworkLayout& layout() const { return layout_; }

  // Saves the whole picture (not only what the view shows) at its natural size. Return false
  // when the file cannot be written.
  bool savePng(const QString& path);
  bool saveSvg(const QString& path);

  // Pen width of an edge of weight `weight` when the strongest shown has `strongest`.
  static double edgeWidth(double weight, double strongest);

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Scales the picture to fit the view, never beyond its natural size.
  void fitPicture();

  NetworkLayout layout_;
  bool zoomedByUser_ = false;  // once zoomed, resizing the view keeps the user's scale
};

}  // namespace kintrace
