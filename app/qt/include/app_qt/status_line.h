#pragma once

#include <QLabel>

namespace kintrace {

// A one-line status text that never shows a word cut short: a text too long for the line is drawn
// shortened at a word's end (a path around its middle) with a mark, and the whole text becomes
// the line's tooltip. text() is always the whole text.
class StatusLine : public QLabel {
  Q_OBJECT

 public:
  explicit StatusLine(QWidget* parent = nullptr);

  // Replaces the text and renews the tooltip.
  void setStatusText(const QString& text);
  // The text as it is drawn at the current width.
  QString shownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void renewToolTip();
};

}  // namespace kintrace
