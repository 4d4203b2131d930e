#pragma once

#include <QLabel>
#include <QString>

namespace kintrace {

// A one-line label that shortens a text too long for its width with an ellipsis in the middle
// (where a path's folders are, keeping its start and its file name) and shows the whole text as
// its tooltip. Its width hint stays small, so that a long path never widens the window; a short
// text (a number, a date, a version) asks for its whole width and is never shortened.
class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

  const QString& fullText() const { return fullText_; }
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void elide();
  int wholeWidth() const;  // of the whole text, in pixels

  QString fullText_;
};

}  // namespace kintrace
