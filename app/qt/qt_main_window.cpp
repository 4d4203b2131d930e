#include "app_qt/qt_main_window.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QThread>

#include "app/control_ids.h"
#include "app/dialog_texts.h"
#include "app/run_progress_text.h"

namespace kintrace {
namespace {

// A thin window border is one pixel wide.
constexpr int kThinBorderWidth = 1;
// Space below the template's area that holds the progress bar, in dialog units.
constexpr int kProgressStripHeight = 14;
constexpr int kProgressBarMargin = 3;

QString toQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "*.*" means every file where it comes from; on this platform a name need not have a dot.
QString qtPattern(std::string_view pattern) {
  return pattern == "*.*" ? QStringLiteral("*") : toQString(pattern);
}

std::optional<std::string> chooseWithQFileDialog(QWidget* owner,
                                                 std::span<const FileFilter> filters) {
  QStringList nameFilters;
  for (const FileFilter& filter : filters) {
    // The pattern in the last parentheses is the one used; HideNameFilterDetails shows only the
    // description.
    nameFilters << toQString(filter.description) + QStringLiteral(" (") + qtPattern(filter.pattern) +
                       QStringLiteral(")");
  }
  QFileDialog dialog(owner);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);  // the file need not exist
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setNameFilters(nameFilters);
  if (!nameFilters.isEmpty()) dialog.selectNameFilter(nameFilters.front());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

void showWithQMessageBox(QWidget* owner, const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
  box.exec();
}

}  // namespace

// Passes the kernels' numerical warnings to the window's thread and waits for their
// acknowledgement there.
class QtMainWindow::WarningSink : public NumericalWarningSink {
 public:
  explicit WarningSink(QtMainWindow& window) : window_(window) {}
  void warn(std::string_view message) override { window_.showNumericalWarning(toQString(message)); }

 private:
  QtMainWindow& window_;
};

// Hands the run's progress to the window's thread without waiting.
class QtMainWindow::ProgressObserver : public RunObserver {
 public:
  explicit ProgressObserver(QtMainWindow& window) : window_(window) {}
  void onProgress(const RunProgress& progress) override {
    QMetaObject::invokeMethod(
        &window_, [window = &window_, progress] { window->showProgress(progress); },
        Qt::QueuedConnection);
  }

 private:
  QtMainWindow& window_;
};

QtMainWindow::QtMainWindow(QWidget* parent)
    : QDialog(parent),
      logic_(*this),
      fileChooser_(chooseWithQFileDialog),
      messagePresenter_(showWithQMessageBox),
      warningSink_(std::make_unique<WarningSink>(*this)),
      progressObserver_(std::make_unique<ProgressObserver>(*this)) {
  setWindowTitle(toQString(dialog_texts::kCaption));
  // Caption and system menu with a close box; no minimize or maximize box, no resizing.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(false);

  const QFontMetrics metrics(font());
  baseUnits_ = baseUnitsFromFont(
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")),
      metrics.height());
  buildControls();
  logic_.showInitialFieldTexts();
}

QtMainWindow::~QtMainWindow() {
  if (worker_ != nullptr) {
    worker_->wait();
    delete worker_;
  }
}

void QtMainWindow::buildControls() {
  const auto px = [this](int du) { return dialogUnitsToPixelsX(du, baseUnits_); };
  const auto py = [this](int du) { return dialogUnitsToPixelsY(du, baseUnits_); };

  bool defaultButtonSet = false;
  QWidget* previousInTabOrder = nullptr;
  for (const ControlTemplate& entry : kMainDialogControls) {
    QWidget* widget = nullptr;
    const QString text = toQString(entry.text);
    switch (entry.kind) {
      case ControlKind::PushButton: {
        auto* button = new QPushButton(text, this);
        // A dialog has one default button; the first one marked takes it.
        if (entry.defaultButton && !defaultButtonSet) {
          button->setDefault(true);
          defaultButtonSet = true;
        }
        const int id = entry.id;
        connect(button, &QPushButton::clicked, this, [this, id] {
          if (id == kOpenButton) logic_.onOpenClicked();
          if (id == kAboutButton) logic_.onAboutClicked();
          if (id == kInferButton) logic_.onInferClicked();
          if (id == kExitButton) logic_.onExitClicked();
        });
        widget = button;
        break;
      }
      case ControlKind::EditField: {
        auto* field = new QLineEdit(text, this);
        const int id = entry.id;
        // textEdited reports the user's edits only, not texts set by the program.
        connect(field, &QLineEdit::textEdited, this,
                [this, id] { logic_.onParameterFieldChanged(id); });
        widget = field;
        break;
      }
      case ControlKind::StaticText: {
        auto* label = new QLabel(text, this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setFocusPolicy(Qt::NoFocus);
        widget = label;
        break;
      }
    }
    widget->setObjectName(QStringLiteral("control%1").arg(entry.id));
    widget->setGeometry(px(entry.x), py(entry.y), px(entry.width), py(entry.height));
    controls_[entry.id] = widget;
    if (widget->focusPolicy() != Qt::NoFocus) {
      if (previousInTabOrder != nullptr) setTabOrder(previousInTabOrder, widget);
      previousInTabOrder = widget;
    }
  }

  dialogAreaHeight_ = py(kMainDialogTemplate.height);
  const int stripHeight = py(kProgressStripHeight);
  progressBar_ = new QProgressBar(this);
  progressBar_->setObjectName(QStringLiteral("progressBar"));
  progressBar_->setRange(0, 100);
  progressBar_->setValue(0);
  progressBar_->setTextVisible(false);
  const int width = px(kMainDialogTemplate.width);
  progressBar_->setGeometry(kProgressBarMargin, dialogAreaHeight_,
                            width - 2 * kProgressBarMargin, stripHeight - kProgressBarMargin);

  setFixedSize(width, dialogAreaHeight_ + stripHeight);
  move(px(kMainDialogTemplate.x), py(kMainDialogTemplate.y));
}

QWidget* QtMainWindow::control(int controlId) const {
  const auto found = controls_.find(controlId);
  return found == controls_.end() ? nullptr : found->second;
}

void QtMainWindow::setControlText(int controlId, std::string_view text) {
  QWidget* widget = control(controlId);
  const QString qtext = toQString(text);
  if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(qtext);
  else if (auto* field = qobject_cast<QLineEdit*>(widget)) field->setText(qtext);
  else if (auto* button = qobject_cast<QPushButton*>(widget)) button->setText(qtext);
}

std::string QtMainWindow::fieldText(int fieldId) {
  if (auto* field = qobject_cast<QLineEdit*>(control(fieldId))) return field->text().toStdString();
  return {};
}

std::optional<std::string> QtMainWindow::chooseFileToOpen(std::span<const FileFilter> filters) {
  return fileChooser_(this, filters);
}

void QtMainWindow::showMessageBox(std::string_view text, std::string_view caption) {
  messagePresenter_(this, toQString(text), toQString(caption));
}

void QtMainWindow::showNumericalWarning(const QString& message) {
  const auto present = [this, message] {
    messagePresenter_(this, message, toQString(dialog_texts::kNumericalWarningCaption));
  };
  if (QThread::currentThread() == thread()) {
    present();
  } else {
    // The kernel goes on only after the box on the window's thread has been closed.
    QMetaObject::invokeMethod(this, present, Qt::BlockingQueuedConnection);
  }
}

FrameMetrics QtMainWindow::frameMetrics() {
  const int button = style()->pixelMetric(QStyle::PM_TitleBarButtonSize, nullptr, this);
  return {button, button, kThinBorderWidth};
}

PixelPoint QtMainWindow::clientOriginOnScreen() {
  const QPoint origin = mapToGlobal(QPoint(0, 0));
  return {origin.x(), origin.y()};
}

PixelSize QtMainWindow::clientSize() { return {width(), dialogAreaHeight_}; }

PixelRect QtMainWindow::controlScreenRect(int controlId) {
  const QWidget* widget = control(controlId);
  if (widget == nullptr) return {};
  const QPoint topLeft = widget->mapToGlobal(QPoint(0, 0));
  return {topLeft.x(), topLeft.y(), widget->width(), widget->height()};
}

void QtMainWindow::moveControl(int controlId, const PixelRect& rect) {
  if (QWidget* widget = control(controlId)) {
    widget->setGeometry(rect.left, rect.top, rect.width, rect.height);
  }
}

void QtMainWindow::startInference(const std::string& dataFilePath,
                                  const InferenceParameters& parameters) {
  setInputEnabled(false);
  progressBar_->setValue(0);
  progressBar_->setTextVisible(true);
  progressBar_->setFormat(QStringLiteral("Reading the data file"));

  RunSettings settings;
  settings.outputDirectory = outputDirectory_;
  settings.warnings = warningSink_.get();
  settings.observer = progressObserver_.get();
  worker_ = QThread::create([this, dataFilePath, parameters, settings] {
    workerOutcome_ = runInference(dataFilePath, parameters, settings);
  });
  connect(worker_, &QThread::finished, this, &QtMainWindow::finishRun);
  worker_->start();
  emit runStarted();
}

void QtMainWindow::showProgress(const RunProgress& progress) {
  progressBar_->setValue(progressPercent(progress));
  progressBar_->setFormat(QString::fromStdString(progressText(progress)));
}

void QtMainWindow::finishRun() {
  worker_->wait();
  delete worker_;
  worker_ = nullptr;
  if (!workerOutcome_.ok()) progressBar_->setFormat(QStringLiteral("Stopped"));
  setInputEnabled(true);
  logic_.onInferenceFinished(workerOutcome_);
  emit runFinished();
}

void QtMainWindow::setInputEnabled(bool enabled) {
  for (const ControlTemplate& entry : kMainDialogControls) {
    if (entry.kind != ControlKind::StaticText) control(entry.id)->setEnabled(enabled);
  }
  if (enabled) control(kInferButton)->setFocus();
}

void QtMainWindow::destroyWindow() {
  hide();
  logic_.onWindowDestroyed();
}

void QtMainWindow::postQuit(int exitCode) { emit quitRequested(exitCode); }

void QtMainWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  logic_.onWindowSized();
}

void QtMainWindow::closeEvent(QCloseEvent* event) {
  // The close box ends the program as Exit does, but not while a run works.
  event->ignore();
  if (worker_ == nullptr) logic_.onExitClicked();
}

void QtMainWindow::reject() {
  // Escape does not close the window; only Exit (or the close box) does.
}

}  // namespace kintrace
