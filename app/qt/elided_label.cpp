#include "app_qt/elided_label.h"

#include <QFontMetrics>
#include <QResizeEvent>

#include <algorithm>

namespace kintrace {
namespace {

// Widest the label asks to be, in average characters.
constexpr int kHintCharacters = 60;

}  // namespace

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent), fullText_(text) {
  setToolTip(text);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  elide();
}

QSize ElidedLabel::minimumSizeHint() const {
  return {fontMetrics().averageCharWidth() * 4, QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const {
  const QFontMetrics metrics = fontMetrics();
  const int whole = metrics.horizontalAdvance(fullText_) + 2 * margin() + 4;
  return {std::min(whole, metrics.averageCharWidth() * kHintCharacters),
          QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

void ElidedLabel::elide() {
  setText(fontMetrics().elidedText(fullText_, Qt::ElideMiddle, std::max(0, width() - 2 * margin())));
}

}  // namespace kintrace
