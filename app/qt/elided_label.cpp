#include "app_qt/elided_label.h"

#include <QFontMetrics>
#include <QResizeEvent>

#include <algorithm>

namespace kintrace {
namespace {

// Widest the label asks to be, in average characters.
constexpr int kHintCharacters = 60;
// A text up to this many characters (a number, a date, a version) is never shortened: the label
// needs its whole width. Longer ones (paths, checksums) may be.
constexpr int kShortText = 24;

}  // namespace

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent), fullText_(text) {
  setToolTip(text);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  elide();
}

int ElidedLabel::wholeWidth() const {
  return fontMetrics().horizontalAdvance(fullText_) + 2 * margin() + 4;
}

QSize ElidedLabel::minimumSizeHint() const {
  const int least = fullText_.size() <= kShortText ? wholeWidth()
                                                   : fontMetrics().averageCharWidth() * 4;
  return {least, QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const {
  const int hint = std::min(wholeWidth(), fontMetrics().averageCharWidth() * kHintCharacters);
  return {std::max(hint, minimumSizeHint().width()), QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

void ElidedLabel::elide() {
  setText(fontMetrics().elidedText(fullText_, Qt::ElideMiddle, std::max(0, width() - 2 * margin())));
}

}  // namespace kintrace
