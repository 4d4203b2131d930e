#pragma once

#include <QColor>
#include <QGraphicsView>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/link_list.h"
#include "app/network_layout.h"

class QLabel;
template <typename T>
class QFutureWatcher;

namespace kintrace {

// The network picture: Graphviz's layout drawn on a QGraphicsScene. Edge widths grow with
// |weight|; activations are red with an arrowhead, repressions blue with a tee; nodes carry the
// variables' names. The wheel zooms, dragging pans, a click on a node reports it.
//
// Layouts run on a worker thread, so that a large network never stops the window: while one
// runs, the view shows a busy mark over the previous picture. A request made while a layout runs
// waits for it and replaces any request still waiting, so only the newest is drawn and at most
// one layout runs at a time.
class NetworkView : public QGraphicsView {
  Q_OBJECT

 public:
  // Lays a network out (layoutNetwork unless replaced); runs on the worker thread.
  using LayoutFunction = std::function<NetworkLayout(const std::vector<std::string>& names,
                                                     const std::vector<ResultLink>& links)>;

  explicit NetworkView(QWidget* parent = nullptr);
  ~NetworkView() override;

  // Replaces the layout function, for tests that hold a layout back.
  void setLayoutFunction(LayoutFunction layout) { layoutFunction_ = std::move(layout); }

  // Lays out `links` between the variables named by `names` and then draws them; an empty list
  // clears the picture. Variables from `geneCount` on are input rows, drawn as boxes of the input
  // colour; the genes are ellipses. A layout failure is drawn as its message. Returns at once.
  void showNetwork(const std::vector<std::string>& names, const std::vector<ResultLink>& links,
                   int geneCount);

  // True from a showNetwork until its picture (or a newer one) is drawn.
  bool layoutPending() const { return running_ || waiting_.has_value(); }
  // The layout of the picture drawn now.
  const NetworkLayout& layout() const { return layout_; }
  QLabel* busyMark() const { return busyMark_; }

  // Saves the whole picture (not only what the view shows) at its natural size. Return false
  // when the file cannot be written, with the system's reason in `problem` when given.
  bool savePng(const QString& path, QString* problem = nullptr);
  bool saveSvg(const QString& path, QString* problem = nullptr);

  // Pen width of an edge of weight `weight` when the strongest shown has `strongest`.
  static double edgeWidth(double weight, double strongest);
  static QColor activationColour();
  static QColor repressionColour();
  static QColor inputColour();
  // The item data key under which a node's shape and label keep their variable, and the one under
  // which the shape tells "gene" from "input".
  static constexpr int kVariableKey = 0;
  static constexpr int kKindKey = 1;
  // Labels are never drawn smaller than this many pixels high: a large network is then shown
  // in part, to be panned, rather than shrunk to unreadable names.
  static constexpr int kSmallestLabelPixels = 11;
  // The scale below which the view does not shrink the picture.
  double smallestScale() const;

 signals:
  // A picture has been drawn (after each showNetwork whose request was not replaced).
  void networkShown();
  // The user clicked the node of `variable` (0-based).
  void nodeClicked(int variable);

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  struct Request {
    std::vector<std::string> names;
    std::vector<ResultLink> links;
    int geneCount = 0;
  };
  void startLayout(Request request);
  void onLayoutDone();
  void draw(const Request& request, const NetworkLayout& layout);
  // Scales the picture to fit the view, never beyond its natural size nor below smallestScale.
  void fitPicture();
  void placeBusyMark();

  LayoutFunction layoutFunction_;
  NetworkLayout layout_;
  bool zoomedByUser_ = false;  // once zoomed, resizing the view keeps the user's scale
  bool running_ = false;
  Request runningRequest_;
  std::optional<Request> waiting_;
  std::unique_ptr<QFutureWatcher<NetworkLayout>> watcher_;
  QLabel* busyMark_ = nullptr;
};

}  // namespace kintrace
