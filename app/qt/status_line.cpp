/*
 * Draws a label's text shortened to the width at hand while the label itself keeps the whole text.
 * The short form is worked out afresh at each paint and is not stored. The tool tip depends on the
 * same fitting, so it is renewed after a new text and after a resize.
 */
#include "app_qt/status_line.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>

#include "app/status_text_fit.h"

namespace kintrace {

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setFocusPolicy(Qt::NoFocus);
}

void StatusLine::setStatusText(const QString& text) {
  setText(text);
  renewToolTip();
}

QString StatusLine::shownText() const {
  const QFontMetrics metrics(font());
  const std::string fitted = fitStatusText(
      text().toStdString(), contentsRect().width(), [&metrics](std::string_view part) {
        return metrics.horizontalAdvance(
            QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size())));
      });
  return QString::fromStdString(fitted);
}

void StatusLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(),
                        isEnabled(), shownText(), foregroundRole());
}

void StatusLine::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  renewToolTip();
}

void StatusLine::renewToolTip() {
  const QString whole = text().trimmed();
  // An empty string removes the tip, so it shows up just when the drawn text differs from the
  // trimmed whole.
  setToolTip(shownText() == whole ? QString() : whole);
}

}  // namespace kintrace
