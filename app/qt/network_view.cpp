#include "app_qt/network_view.h"

#include <QBuffer>
#include <QFile>
#include <QFutureWatcher>
#include <QGraphicsEllipseItem>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "output/whole_file.h"

namespace kintrace {
namespace {

// Puts a picture's bytes at `path` all at once; a symbolic link there is replaced, not written
// through (writeWholeFile).
// `problem` (when given) gets the reason of a failure, as the system gave it.
bool writePicture(const QString& path, const QByteArray& bytes, QString* problem) {
  const WriteStatus written =
      writeWholeFile(QFile::encodeName(path).toStdString(),
                     std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (!written.ok && problem != nullptr) *problem = QString::fromStdString(written.message);
  return written.ok;
}

const QColor kActivationColour(200, 30, 30);
const QColor kRepressionColour(30, 60, 200);
const QColor kInputColour(20, 120, 60);
// Widths of the weakest and the strongest edge, in points.
constexpr double kThinnestEdge = 0.75;
constexpr double kThickestEdge = 5.0;
constexpr double kThinnestTee = 1.5;
// Zoom step of one wheel notch.
constexpr double kZoomStep = 1.15;
// White margin around a saved picture, in points.
constexpr double kSavedMargin = 8.0;
// Point size of the node labels, as Graphviz sizes the nodes for them.
constexpr int kLabelPointSize = 12;

QFont labelFont() {
  QFont font;
  font.setPointSize(kLabelPointSize);
  return font;
}

QPointF toQt(LayoutPoint p) { return {p.x, p.y}; }

// A repression's tee: the line on from the spline's end to `tip` and a bar across it there.
void addTee(QPainterPath& path, QPointF from, QPointF tip, double width) {
  const QPointF along = tip - from;
  const double length = std::hypot(along.x(), along.y());
  // Without a length there is no direction to divide out, so the path stays empty.
  if (length <= 0.0) return;
  const QPointF unit = along / length;
  // A quarter turn of the direction: (1, 0) gives (0, 1).
  const QPointF across(-unit.y(), unit.x());
  // Half the bar's length, growing with the edge: 6.125 points at width 0.75, 12.5 at width 5.
  const double half = 5.0 + 1.5 * width;
  path.moveTo(from);
  path.lineTo(tip);
  path.moveTo(tip + across * half);
  path.lineTo(tip - across * half);
}

// An activation's arrowhead, from its base at the spline's end to its tip.
QPolygonF arrowhead(QPointF from, QPointF tip) {
  const QPointF along = tip - from;
  const double length = std::hypot(along.x(), along.y());
  if (length <= 0.0) return {};
  const QPointF unit = along / length;
  const QPointF across(-unit.y(), unit.x());
  // The base is 0.8 of the length across, so a head 10 points long is 8 wide.
  const double half = length * 0.4;
  return QPolygonF({tip, from + across * half, from - across * half});
}

}  // namespace

NetworkView::NetworkView(QWidget* parent)
    : QGraphicsView(parent),
      layoutFunction_(layoutNetwork),
      watcher_(std::make_unique<QFutureWatcher<NetworkLayout>>()) {
  setScene(new QGraphicsScene(this));
  setRenderHint(QPainter::Antialiasing);
  setDragMode(QGraphicsView::ScrollHandDrag);
  setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
  setBackgroundBrush(Qt::white);
  busyMark_ = new QLabel(QStringLiteral("Laying out the network\u2026"), this);
  busyMark_->setObjectName(QStringLiteral("layoutBusyMark"));
  busyMark_->setStyleSheet(QStringLiteral(
      "QLabel { background: rgba(255, 255, 220, 230); border: 1px solid #b0a060; padding: 4px; }"));
  busyMark_->adjustSize();
  busyMark_->hide();
  connect(watcher_.get(), &QFutureWatcher<NetworkLayout>::finished, this,
          &NetworkView::onLayoutDone);
}

// A layout still running is waited for: its thread must not outlive the view it reports to.
NetworkView::~NetworkView() { watcher_->waitForFinished(); }

QColor NetworkView::activationColour() { return kActivationColour; }
QColor NetworkView::repressionColour() { return kRepressionColour; }
QColor NetworkView::inputColour() { return kInputColour; }

double NetworkView::smallestScale() const {
  return kSmallestLabelPixels / QFontMetricsF(labelFont(), this).height();
}

double NetworkView::edgeWidth(double weight, double strongest) {
  // Written as a negation so that NaN also takes the thinnest width.
  if (!(strongest > 0.0)) return kThinnestEdge;
  // The sign is dropped: weight -2 against a strongest of 4 gives a share of 0.5 and a width of
  // 2.875. The clamp holds larger weights at the thickest width.
  const double share = std::clamp(std::fabs(weight) / strongest, 0.0, 1.0);
  return kThinnestEdge + (kThickestEdge - kThinnestEdge) * share;
}

void NetworkView::showNetwork(const std::vector<std::string>& names,
                              const std::vector<ResultLink>& links, int geneCount) {
  Request request{names, links, geneCount};
  if (running_) {
    waiting_ = std::move(request);  // replaces an older request still waiting
    return;
  }
  startLayout(std::move(request));
}

void NetworkView::startLayout(Request request) {
  running_ = true;
  runningRequest_ = std::move(request);
  placeBusyMark();
  busyMark_->show();
  busyMark_->raise();
  viewport()->setCursor(Qt::BusyCursor);
  // The worker gets its own copies: the request may be replaced while it runs.
  watcher_->setFuture(QtConcurrent::run(
      [layout = layoutFunction_, names = runningRequest_.names, links = runningRequest_.links] {
        return links.empty() ? NetworkLayout{} : layout(names, links);
      }));
}

void NetworkView::onLayoutDone() {
  running_ = false;
  if (waiting_) {
    // A newer request came while this one ran: its picture replaces this one unseen.
    Request next = std::move(*waiting_);
    waiting_.reset();
    startLayout(std::move(next));
    return;
  }
  busyMark_->hide();
  viewport()->setCursor(Qt::OpenHandCursor);
  draw(runningRequest_, watcher_->result());
  emit networkShown();
}

void NetworkView::placeBusyMark() {
  busyMark_->adjustSize();
  busyMark_->move((width() - busyMark_->width()) / 2, 8);
}

void NetworkView::draw(const Request& request, const NetworkLayout& layout) {
  const std::vector<std::string>& names = request.names;
  const std::vector<ResultLink>& links = request.links;
  scene()->clear();
  layout_ = layout;
  if (!layout_.error.empty()) {
    scene()->addSimpleText(QString::fromStdString(layout_.error));
    return;
  }
  double strongest = 0.0;
  for (const ResultLink& link : links) strongest = std::max(strongest, std::fabs(link.weight));

  for (const LaidOutEdge& edge : layout_.edges) {
    if (edge.spline.empty()) continue;
    const bool activation = edge.link.weight > 0.0;
    const double width = edgeWidth(edge.link.weight, strongest);
    const QColor colour = activation ? kActivationColour : kRepressionColour;
    QPainterPath path(toQt(edge.spline.front()));
    for (std::size_t p = 1; p + 2 < edge.spline.size(); p += 3) {
      path.cubicTo(toQt(edge.spline[p]), toQt(edge.spline[p + 1]), toQt(edge.spline[p + 2]));
    }
    QPen pen(colour, width);
    pen.setCapStyle(Qt::FlatCap);
    auto* item = scene()->addPath(path, pen);
    if (edge.hasHead && !activation) {
      // The tee is drawn at least 1.5 points wide so that thin repressions still show it.
      QPainterPath tee;
      addTee(tee, toQt(edge.spline.back()), toQt(edge.head), width);
      scene()->addPath(tee, QPen(colour, std::max(width, kThinnestTee)));
    }
    item->setToolTip(QStringLiteral("%1 \u2192 %2: %3")
                         .arg(QString::fromStdString(names[static_cast<std::size_t>(edge.link.source)]),
                              QString::fromStdString(names[static_cast<std::size_t>(edge.link.target)]))
                         .arg(edge.link.weight, 0, 'g', 6));
    if (edge.hasHead && activation) {
      scene()->addPolygon(arrowhead(toQt(edge.spline.back()), toQt(edge.head)), QPen(colour, 1.0),
                          QBrush(colour));
    }
  }
  for (const LaidOutNode& node : layout_.nodes) {
    const QRectF box(node.centre.x - node.width / 2, node.centre.y - node.height / 2, node.width,
                     node.height);
    // Genes are ellipses; input rows, which regulate but are not regulated, are boxes of their
    // own colour.
    const bool input = node.variable >= request.geneCount;
    QAbstractGraphicsShapeItem* shape = nullptr;
    if (input) {
      shape = scene()->addRect(box, QPen(kInputColour, 2.0), QBrush(QColor(225, 245, 230)));
    } else {
      shape = scene()->addEllipse(box, QPen(Qt::black, 1.0), QBrush(QColor(250, 250, 235)));
    }
    shape->setZValue(1);
    shape->setData(kVariableKey, node.variable);
    shape->setData(kKindKey, QString::fromLatin1(input ? "input" : "gene"));
    shape->setToolTip(QString::fromStdString(node.name) +
                      (input ? QStringLiteral(" (input)") : QString()));
    auto* label = scene()->addSimpleText(QString::fromStdString(node.name), labelFont());
    label->setZValue(2);
    label->setData(kVariableKey, node.variable);
    const QRectF text = label->boundingRect();
    label->setPos(node.centre.x - text.width() / 2, node.centre.y - text.height() / 2);
  }
  scene()->setSceneRect(QRectF(0, 0, layout_.width, layout_.height));
  zoomedByUser_ = false;
  fitPicture();
}

void NetworkView::fitPicture() {
  resetTransform();
  if (scene()->sceneRect().isEmpty()) return;
  fitInView(scene()->sceneRect(), Qt::KeepAspectRatio);
  // Small pictures are shown at their natural size rather than blown up, large ones no smaller
  // than keeps their labels readable.
  const double fitted = transform().m11();
  const double shown = std::max(std::min(fitted, 1.0), smallestScale());
  if (shown != fitted) {
    resetTransform();
    scale(shown, shown);
  }
}

void NetworkView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    for (QGraphicsItem* item : items(event->position().toPoint())) {
      const QVariant variable = item->data(kVariableKey);
      if (variable.isValid()) {
        emit nodeClicked(variable.toInt());
        break;
      }
    }
  }
  QGraphicsView::mousePressEvent(event);
}

void NetworkView::wheelEvent(QWheelEvent* event) {
  // The two factors are reciprocal, so a step in and a step out restore the scale.
  const double factor = event->angleDelta().y() > 0 ? kZoomStep : 1.0 / kZoomStep;
  scale(factor, factor);
  zoomedByUser_ = true;
  event->accept();
}

void NetworkView::resizeEvent(QResizeEvent* event) {
  QGraphicsView::resizeEvent(event);
  placeBusyMark();
  if (!zoomedByUser_) fitPicture();
}

bool NetworkView::savePng(const QString& path, QString* problem) {
  const QRectF source = scene()->sceneRect().adjusted(-kSavedMargin, -kSavedMargin, kSavedMargin,
                                                      kSavedMargin);
  // Twice the natural size, so that the picture stays sharp when zoomed.
  QImage image((source.size() * 2).toSize(), QImage::Format_ARGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene()->render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())), source);
  }
  QBuffer bytes;
  bytes.open(QIODevice::WriteOnly);
  if (!image.save(&bytes, "PNG")) {
    if (problem != nullptr) *problem = QStringLiteral("the picture could not be encoded as PNG");
    return false;
  }
  return writePicture(path, bytes.data(), problem);
}

bool NetworkView::saveSvg(const QString& path, QString* problem) {
  const QRectF source = scene()->sceneRect().adjusted(-kSavedMargin, -kSavedMargin, kSavedMargin,
                                                      kSavedMargin);
  QBuffer bytes;
  bytes.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&bytes);
  generator.setSize(source.size().toSize());
  generator.setViewBox(QRectF(QPointF(0, 0), source.size()));
  generator.setTitle(QStringLiteral("Gene regulatory network"));
  QPainter painter;
  if (!painter.begin(&generator)) {
    if (problem != nullptr) *problem = QStringLiteral("the picture could not be drawn as SVG");
    return false;
  }
  painter.fillRect(QRectF(QPointF(0, 0), source.size()), Qt::white);
  scene()->render(&painter, QRectF(QPointF(0, 0), source.size()), source);
  if (!painter.end()) {
    if (problem != nullptr) *problem = QStringLiteral("the picture could not be drawn as SVG");
    return false;
  }
  return writePicture(path, bytes.data(), problem);
}

}  // namespace kintrace
