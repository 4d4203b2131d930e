/*
 * Shows the main dialog, passes what the user does to logic_ and carries out runs on a thread of
 * their own. The controls come from two template tables and are found by id through controls_.
 * startInference locks the input and starts worker_; the observer then queues progress to the
 * window's thread, while the outcome and the results are written by the run's thread and read in
 * finishRun after that thread has ended. A non-null worker_ marks a run in progress, and the menu,
 * import and drop handlers refuse to act while it is set. Choices that outlast the program are
 * kept in settings_.
 */
#include "app_qt/qt_main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSpinBox>
#include <QStandardPaths>
#include <QDir>
#include <QStringList>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>

#include "app/control_ids.h"
#include "app/dialog_texts.h"
#include "app/processor_count.h"
#include "app/run_progress_text.h"
#include "app_qt/qt_import_dialog.h"
#include "app_qt/qt_results_window.h"
#include "app_qt/status_line.h"
#include "app_qt/user_manual.h"
#include "engine/progress_text.h"

namespace kintrace {
namespace {

// A thin window border is one pixel wide.
constexpr int kThinBorderWidth = 1;
// Space below the template's area that holds the progress bar and Cancel, in dialog units.
constexpr int kProgressStripHeight = 14;
// In pixels, unlike the strip height and the button width beside it: buildControls uses it without
// conversion.
constexpr int kProgressBarMargin = 3;
// In dialog units; buildControls converts it with the width of the dialog's font.
constexpr int kCancelButtonWidth = 50;
// How often the elapsed time of a run is repainted, in milliseconds.
constexpr int kClockInterval = 500;
// Recent data files kept across program starts.
constexpr int kRecentFileCount = 8;
// The names under which the choices are stored. Renaming one makes the value saved by earlier
// starts unreachable, and the default takes its place.
const QString kRecentFilesKey = QStringLiteral("recentFiles");
const QString kLastFolderKey = QStringLiteral("lastFolder");
const QString kOutputFolderKey = QStringLiteral("outputFolder");
const QString kSubfolderPerRunKey = QStringLiteral("subfolderPerRun");
const QString kStabilityKey = QStringLiteral("leaveOneOutStability");
const QString kThreadsKey = QStringLiteral("threads");
const QString kSolverKey = QStringLiteral("solver");

// The setting that keeps the state of the check box `controlId` across starts.
QString checkBoxKey(int controlId) {
  // Any id other than kStabilityBox gets the key of the subfolder box, so a further check box
  // needs a case of its own here or the two would overwrite each other's state. It also has to
  // join the list in applySettings to be restored.
  return controlId == kStabilityBox ? kStabilityKey : kSubfolderPerRunKey;
}

QString toQString(std::string_view text) {
  // The length is passed along because a string_view need not end in a zero byte. The bytes are
  // read as UTF-8.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "*.*" means every file where it comes from; on this platform a name need not have a dot.
QString qtPattern(std::string_view pattern) {
  return pattern == "*.*" ? QStringLiteral("*") : toQString(pattern);
}

// The file-open dialog, opened in `startFolder` (when not empty) with the folders of the recent
// files in its history.
std::optional<std::string> chooseWithQFileDialog(QWidget* owner,
                                                 std::span<const FileFilter> filters,
                                                 const QString& startFolder,
                                                 const QStringList& recentFiles) {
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
  // An empty folder, as on a first start, leaves the choice of the starting folder to Qt.
  if (!startFolder.isEmpty()) dialog.setDirectory(startFolder);
  QStringList history;
  for (const QString& file : recentFiles) {
    const QString folder = QFileInfo(file).absolutePath();
    // Several recent files from one folder give one entry: /a/x.dat, /a/y.dat and /b/z.dat become
    // /a and /b, with the folder of the latest file first.
    if (!history.contains(folder)) history << folder;
  }
  dialog.setHistory(history);
  if (!nameFilters.isEmpty()) dialog.selectNameFilter(nameFilters.front());
  // Cancelling gives nothing, which is kept apart from any path the user could have chosen.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

void showWithQMessageBox(QWidget* owner, const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
  box.exec();
}

// Maps the clicked button to an answer. Anything that is neither of the two named buttons,
// including Escape and the close box, counts as Cancel, so results are replaced on an explicit
// click alone.
ReplaceAnswer askReplaceWithQMessageBox(QWidget* owner, const QString& text) {
  QMessageBox box(QMessageBox::Warning, toQString(dialog_texts::kCloseDuringRunCaption), text,
                  QMessageBox::NoButton, owner);
  QPushButton* replace = box.addButton(QStringLiteral("&Replace"), QMessageBox::DestructiveRole);
  QPushButton* another =
      box.addButton(QStringLiteral("C&hoose another folder..."), QMessageBox::ActionRole);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  // Enter takes the choice that overwrites nothing.
  box.setDefaultButton(another);
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == replace) return ReplaceAnswer::Replace;
  if (box.clickedButton() == another) return ReplaceAnswer::ChooseAnotherFolder;
  return ReplaceAnswer::Cancel;
}

// The first run's folder question: the proposed folder, another one from the folder dialog, or
// nothing.
std::optional<std::string> askOutputFolderWithQMessageBox(QWidget* owner, const QString& text,
                                                          const QString& proposed) {
  QMessageBox box(QMessageBox::Question, toQString(dialog_texts::kCloseDuringRunCaption), text,
                  QMessageBox::NoButton, owner);
  QPushButton* use = box.addButton(QStringLiteral("&Use this folder"), QMessageBox::AcceptRole);
  QPushButton* another =
      box.addButton(QStringLiteral("C&hoose another folder..."), QMessageBox::ActionRole);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(use);
  box.setEscapeButton(cancel);
  box.exec();
  // The proposed folder is handed back as it stands; this function does not create it or check
  // that it exists.
  if (box.clickedButton() == use) return proposed.toStdString();
  if (box.clickedButton() != another) return std::nullopt;
  // The folder dialog starts in the parent of the proposal, which works even when the proposed
  // folder has not been made yet: for /home/u/Documents/runs it opens in /home/u/Documents.
  const QString folder = QFileDialog::getExistingDirectory(
      owner, toQString(dialog_texts::kChooseOutputFolder),
      QFileInfo(proposed).absolutePath());
  // Cancelling the second dialog cancels the whole question; the user is not taken back to the
  // first box.
  if (folder.isEmpty()) return std::nullopt;
  return folder.toStdString();
}

std::optional<std::string> chooseWithFolderDialog(QWidget* owner, const QString& start) {
  const QString folder = QFileDialog::getExistingDirectory(
      owner, toQString(dialog_texts::kChooseOutputFolder), start);
  if (folder.isEmpty()) return std::nullopt;
  return folder.toStdString();
}

// The local file of a drag, or an empty text when it carries none.
QString draggedLocalFile(const QMimeData* data) {
  // Just the first item of a drag is looked at. Several files dropped together therefore open the
  // first, and a web address in first place makes the drag count as carrying no file.
  if (data == nullptr || !data->hasUrls() || data->urls().isEmpty()) return {};
  const QUrl url = data->urls().front();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

}  // namespace

// Passes the kernels' numerical warnings to the window's thread and waits for their
// acknowledgement there.
class QtMainWindow::WarningSink : public NumericalWarningSink {
 public:
  explicit WarningSink(QtMainWindow& window) : window_(window) {}
  // Called on the thread of the kernel that warns; showNumericalWarning does the change of threads
  // and returns when the box has been closed.
  void warn(std::string_view message) override { window_.showNumericalWarning(toQString(message)); }

 private:
  QtMainWindow& window_;
};

// Hands the run's progress to the window's thread without waiting, keeps the objective of every
// iteration and a copy of the final network for the results window, and carries the request to
// cancel to the run.
class QtMainWindow::ProgressObserver : public RunObserver {
 public:
  // Keeps a reference to the window, which owns this observer and waits for the run in its
  // destructor, so the reference holds for as long as a run can call in.
  explicit ProgressObserver(QtMainWindow& window) : window_(window) {}

  // Before each run, on the window's thread.
  void reset() { cancel_ = false; }
  // Set on the window's thread while the run's thread asks through cancelRequested(), which is why
  // the flag is atomic.
  void requestCancel() { cancel_ = true; }

  void onProgress(const RunProgress& progress) override {
    // The results are read by the window only after the worker has finished.
    if (progress.stage == RunProgress::Stage::IterationDone) {
      window_.workerResults_.objectives.push_back(progress.objective);
    }
    // progress_ and the widgets belong to the window's thread, so the work is queued there. The
    // lambda takes progress by value, because it runs after this call has returned. The window is
    // also the context object, so calls still pending when it is destroyed are dropped.
    QMetaObject::invokeMethod(
        &window_,
        [window = &window_, progress] {
          window->progress_.onProgress(progress);
          window->refreshProgress();
        },
        Qt::QueuedConnection);
  }
  void onProgrammeSolved(int solved, int count) override {
    // Timed here, when the programme is solved, not when the window's thread gets to it.
    const double secondsLeft = pass_.secondsLeft(solved, count);
    QMetaObject::invokeMethod(
        &window_,
        [window = &window_, solved, count, secondsLeft] {
          window->progress_.onProgrammeSolved(solved, count, secondsLeft);
          window->refreshProgress();
        },
        Qt::QueuedConnection);
  }
  void onStage(const StageProgress& stage) override {
    // Starts the timing of a pass on the run's thread, before the programmes of that pass are
    // reported as solved. Doing it in the queued part would let pass_ be used from two threads.
    if (stage.stage == StageProgress::Stage::Programmes) pass_.start(stage.iteration);
    QMetaObject::invokeMethod(
        &window_,
        [window = &window_, stage] {
          window->progress_.onStage(stage);
          window->refreshProgress();
        },
        Qt::QueuedConnection);
  }
  void onLeaveOneOutProgress(int done, int count, double secondsLeft) override {
    QMetaObject::invokeMethod(
        &window_,
        [window = &window_, done, count, secondsLeft] {
          window->progress_.onLeaveOneOutProgress(done, count, secondsLeft);
          window->refreshProgress();
        },
        Qt::QueuedConnection);
  }
  void onResults(const RunResultsView& results) override {
    // Stored at once and not queued, so that the copy is complete before the thread ends and
    // finishRun passes it on.
    copyFinalNetwork(results, window_.workerResults_);
  }
  bool cancelRequested() const override { return cancel_.load(); }

 private:
  QtMainWindow& window_;
  std::atomic<bool> cancel_{false};
  ProgrammePassClock pass_;  // the run's thread and its serialised workers only
};

// Sets up the default dialogs as replaceable callables, then builds the window. The order in the
// body matters: the font gives the units that buildControls measures with, and applySettings needs
// the controls to exist.
QtMainWindow::QtMainWindow(QWidget* parent)
    : QDialog(parent),
      logic_(*this),
      fileChooser_([this](QWidget* owner, std::span<const FileFilter> filters) {
        // settings_ is read when the dialog is opened and not when the lambda is made, so a store
        // set later through setSettings is the one used.
        return chooseWithQFileDialog(owner, filters, settings_->value(kLastFolderKey).toString(),
                                     recentFiles());
      }),
      messagePresenter_(showWithQMessageBox),
      questionPresenter_([this](QWidget* owner, const QString& text, const QString& caption) {
        // Kept while open, so that a run ending meanwhile can change what it asks.
        QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                        owner);
        // Enter answers No, so agreeing takes a deliberate choice.
        box.setDefaultButton(QMessageBox::No);
        // The box lives on this stack frame. The pointer is valid during exec() and is cleared
        // right after it, so that updateOpenQuestion does not reach a box that is gone.
        openQuestion_ = &box;
        const bool yes = box.exec() == QMessageBox::Yes;
        openQuestion_ = nullptr;
        return yes;
      }),
      folderChooser_(chooseWithFolderDialog),
      replacePresenter_(askReplaceWithQMessageBox),
      outputFolderPresenter_(askOutputFolderWithQMessageBox),
      settings_(std::make_unique<QSettings>(QStringLiteral("Kintrace"), QStringLiteral("kintrace"))),
      warningSink_(std::make_unique<WarningSink>(*this)),
      progressObserver_(std::make_unique<ProgressObserver>(*this)) {
  setWindowTitle(toQString(dialog_texts::kCaption));
  // Caption and system menu with a close box; no minimize or maximize box, no resizing.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(false);

  const QFontMetrics metrics(font());
  // The width of all 52 letters gives an average character width, which a single letter would not.
  // Each position and size converted by px and py rests on the result.
  baseUnits_ = baseUnitsFromFont(
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")),
      metrics.height());
  setAcceptDrops(true);
  buildControls();
  logic_.showInitialFieldTexts();
  // Finds the controls through control() and skips those that are missing, so calling it before
  // buildControls would restore nothing.
  applySettings();
  // Created stopped; startInference starts it and finishRun stops it.
  clockTimer_ = new QTimer(this);
  clockTimer_->setInterval(kClockInterval);
  connect(clockTimer_, &QTimer::timeout, this, &QtMainWindow::refreshProgress);
}

// Takes over the store and shows its values at once. The handlers of the controls go through the
// member settings_, so later changes are saved in the new store.
void QtMainWindow::setSettings(std::unique_ptr<QSettings> settings) {
  settings_ = std::move(settings);
  applySettings();
}

// Shows the saved choices in the controls. Signals are blocked while a value is set, because the
// handlers in addControl would otherwise write the shown value straight back to the store.
void QtMainWindow::applySettings() {
  if (auto* threads = qobject_cast<QSpinBox*>(control(kThreadsField))) {
    const QSignalBlocker quiet(threads);
    const int usable = usableProcessorCount();
    threads->setRange(1, usable);
    // A saved number is fitted to this machine: with 16 saved and 8 usable processors the field
    // shows 8, while the store keeps 16 until the user changes the field. With nothing saved, all
    // usable processors are taken.
    threads->setValue(std::clamp(settings_->value(kThreadsKey, usable).toInt(), 1, usable));
  }
  if (auto* solver = qobject_cast<QComboBox*>(control(kSolverField))) {
    const QSignalBlocker quiet(solver);
    // findText gives -1 for a missing or unknown name, and the first entry, the automatic choice,
    // is used then.
    const int kept = solver->findText(settings_->value(kSolverKey).toString());
    solver->setCurrentIndex(kept < 0 ? 0 : kept);
  }
  logic_.showInitialOutputFolder();
  for (int id : {kSubfolderPerRunBox, kStabilityBox}) {
    if (auto* box = qobject_cast<QCheckBox*>(control(id))) {
      const QSignalBlocker quiet(box);
      box->setChecked(settings_->value(checkBoxKey(id), false).toBool());
    }
  }
}

// Filters the saved list when it is read and leaves the store alone; rememberDataFile writes the
// shortened list back the next time a file is opened.
QStringList QtMainWindow::recentFiles() const {
  // A file moved or deleted since is not offered again.
  QStringList kept;
  for (const QString& file : settings_->value(kRecentFilesKey).toStringList()) {
    if (QFileInfo(file).isFile()) kept << file;
  }
  return kept;
}

QtMainWindow::~QtMainWindow() {
  // worker_ is null unless a run is going on, as finishRun deletes the thread and clears the
  // pointer. The wait has to come before the members are destroyed, since the run writes to
  // workerOutcome_ and workerResults_ and uses the observer.
  if (worker_ != nullptr) {
    // A run still working stops at its next check instead of running to its end.
    progressObserver_->requestCancel();
    worker_->wait();
    delete worker_;
  }
}

// Makes the widget for one template entry, connects it and files it under its id.
// previousInTabOrder carries the last focusable widget from call to call, so the order of the
// tables becomes the tab order.
void QtMainWindow::addControl(const ControlTemplate& entry, QWidget*& previousInTabOrder) {
  const auto px = [this](int du) { return dialogUnitsToPixelsX(du, baseUnits_); };
  const auto py = [this](int du) { return dialogUnitsToPixelsY(du, baseUnits_); };
  QWidget* widget = nullptr;
  const QString text = toQString(entry.text);
  switch (entry.kind) {
    case ControlKind::PushButton: {
      auto* button = new QPushButton(text, this);
      // A dialog has one default button; the first one marked takes it.
      if (entry.defaultButton && !defaultButtonSet_) {
        button->setDefault(true);
        defaultButtonSet_ = true;
      }
      // The id is copied into the handler, which outlives the reference to the entry.
      const int id = entry.id;
      connect(button, &QPushButton::clicked, this, [this, id] {
        if (id == kOpenButton) logic_.onOpenClicked();
        if (id == kAboutButton) logic_.onAboutClicked();
        if (id == kInferButton) logic_.onInferClicked();
        if (id == kExitButton) logic_.onExitClicked();
        if (id == kBrowseButton) logic_.onBrowseClicked();
        if (id == kResultsButton) logic_.onResultsClicked();
        if (id == kOpenResultsButton) logic_.onOpenResultsClicked();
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
    case ControlKind::CheckBox: {
      auto* box = new QCheckBox(text, this);
      // The key is fixed when the box is made, and the store is looked up at each toggle. sync()
      // writes the choice out at once instead of at some later point.
      connect(box, &QCheckBox::toggled, this, [this, key = checkBoxKey(entry.id)](bool on) {
        settings_->setValue(key, on);
        settings_->sync();
      });
      widget = box;
      break;
    }
    case ControlKind::NumberField: {
      auto* box = new QSpinBox(this);
      box->setAccelerated(true);
      connect(box, &QSpinBox::valueChanged, this, [this](int value) {
        settings_->setValue(kThreadsKey, value);
        settings_->sync();
      });
      widget = box;
      break;
    }
    case ControlKind::Choice: {
      auto* choice = new QComboBox(this);
      // The automatic choice has to stay first, because applySettings falls back to index 0. The
      // words shown are also the ones stored in the settings and returned by fieldText.
      for (SolverChoice solver :
           {SolverChoice::automatic, SolverChoice::tableau, SolverChoice::rowSpace}) {
        choice->addItem(toQString(solverChoiceName(solver)));
      }
      connect(choice, &QComboBox::currentTextChanged, this, [this](const QString& word) {
        settings_->setValue(kSolverKey, word);
        settings_->sync();
      });
      widget = choice;
      break;
    }
    case ControlKind::StaticText: {
      // These three lines get a widget class of their own, which setControlText recognises by its
      // type and fills through setStatusText.
      if (entry.id == kMainStatusLine || entry.id == kLambdaStatusLine ||
          entry.id == kPathStatusLine) {
        auto* line = new StatusLine(this);
        line->setStatusText(text);
        widget = line;
        break;
      }
      auto* label = new QLabel(text, this);
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setFocusPolicy(Qt::NoFocus);
      // "&" marks a mnemonic that moves the focus to the control after the label.
      if (text.contains(QLatin1Char('&'))) label->setTextFormat(Qt::AutoText);
      widget = label;
      break;
    }
  }
  // The id is part of the name, so the control with id 12 is called control12; the Cancel button
  // follows the same pattern in buildControls.
  widget->setObjectName(QStringLiteral("control%1").arg(entry.id));
  widget->setGeometry(px(entry.x), py(entry.y), px(entry.width), py(entry.height));
  controls_[entry.id] = widget;
  // Widgets that take no focus are left out of the chain, so that a label between two fields does
  // not break the link from one to the next.
  if (widget->focusPolicy() != Qt::NoFocus) {
    if (previousInTabOrder != nullptr) setTabOrder(previousInTabOrder, widget);
    previousInTabOrder = widget;
  }
}

// Lays out the template's controls, the added ones and below them a strip with the progress bar
// and Cancel. It runs once from the constructor and needs baseUnits_.
void QtMainWindow::buildControls() {
  const auto px = [this](int du) { return dialogUnitsToPixelsX(du, baseUnits_); };
  const auto py = [this](int du) { return dialogUnitsToPixelsY(du, baseUnits_); };

  QWidget* previousInTabOrder = nullptr;
  for (const ControlTemplate& entry : kMainDialogControls) addControl(entry, previousInTabOrder);
  // The same chain goes on from the first table to the second, so the added controls follow the
  // template's in the tab order.
  for (const ControlTemplate& entry : kAddedControls) addControl(entry, previousInTabOrder);
  control(kResultsButton)->setEnabled(false);  // until a run has results
  // The cast is not checked, so both labels must be in the tables as static texts that are not
  // status lines. The buddy makes a label's mnemonic lead to its field.
  qobject_cast<QLabel*>(control(kThreadsLabel))->setBuddy(control(kThreadsField));
  qobject_cast<QLabel*>(control(kSolverLabel))->setBuddy(control(kSolverField));
  control(kSolverField)->setToolTip(QStringLiteral(
      "How the row programmes are solved: auto takes tableau while every programme fits it (up "
      "to 1,000 variables) and row-space beyond; row-space solves each in the row space of its "
      "time course, much faster for thousands of genes"));
  control(kThreadsField)->setToolTip(
      QStringLiteral("How many threads a run uses, at most the %1 processors this window may use")
          .arg(usableProcessorCount()));
  control(kOpenResultsButton)->setToolTip(
      QStringLiteral("Open the results of an earlier run from its folder (Ctrl+Shift+O)"));
  // Open's context menu offers the recent data files; its tooltip says so.
  control(kOpenButton)->setToolTip(
      QStringLiteral("Choose the data file (Ctrl+O); right-click for the recent files"));
  control(kOpenButton)->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(control(kOpenButton), &QWidget::customContextMenuRequested, this,
          &QtMainWindow::showRecentFilesMenu);
  // F1 opens the manual, as in the results window.
  auto* manualShortcut = new QShortcut(QKeySequence::HelpContents, this);
  manualShortcut->setObjectName(QStringLiteral("manualShortcut"));
  connect(manualShortcut, &QShortcut::activated, this, [this] { openUserManual(this); });
  auto* openResultsShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), this);
  openResultsShortcut->setObjectName(QStringLiteral("openResultsShortcut"));
  connect(openResultsShortcut, &QShortcut::activated, this, [this] {
    // A shortcut of the window works whatever the state of the button, so the button is asked
    // first. It is disabled during a run, which blocks the shortcut as well.
    if (control(kOpenResultsButton)->isEnabled()) logic_.onOpenResultsClicked();
  });
  // Ctrl+O does what Open does, except while a run works (when Open is disabled too).
  auto* openShortcut = new QShortcut(QKeySequence::Open, this);
  connect(openShortcut, &QShortcut::activated, this, [this] {
    if (control(kOpenButton)->isEnabled()) logic_.onOpenClicked();
  });

  // The height of the template's area without the strip. clientSize() reports this value, so
  // positions worked out from it ignore the progress bar and Cancel.
  dialogAreaHeight_ = py(kMainDialogTemplate.height);
  const int stripHeight = py(kProgressStripHeight);
  const int width = px(kMainDialogTemplate.width);
  const int cancelWidth = px(kCancelButtonWidth);
  progressBar_ = new QProgressBar(this);
  progressBar_->setObjectName(QStringLiteral("progressBar"));
  progressBar_->setRange(0, 100);
  progressBar_->setValue(0);
  progressBar_->setTextVisible(false);
  // Three margins are taken off the width: left of the bar, between bar and button, and right of
  // the button. With a width of 400, a margin of 3 and a button of 80, the bar runs from 3 to 314,
  // and the button from 317 to 397.
  progressBar_->setGeometry(kProgressBarMargin, dialogAreaHeight_,
                            width - 3 * kProgressBarMargin - cancelWidth,
                            stripHeight - kProgressBarMargin);
  auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  cancel->setObjectName(QStringLiteral("control%1").arg(kCancelButton));
  cancel->setGeometry(width - kProgressBarMargin - cancelWidth, dialogAreaHeight_, cancelWidth,
                      stripHeight - kProgressBarMargin);
  // Cancel is not part of the template tables, so setInputEnabled switches it separately, opposite
  // to the input controls.
  cancel->setEnabled(false);
  connect(cancel, &QPushButton::clicked, this, [this] { logic_.onCancelClicked(); });
  controls_[kCancelButton] = cancel;
  cancelButton_ = cancel;

  setFixedSize(width, dialogAreaHeight_ + stripHeight);
  move(px(kMainDialogTemplate.x), py(kMainDialogTemplate.y));
}

void QtMainWindow::showRecentFilesMenu(const QPoint& where) {
  const QStringList files = recentFiles();
  // No menu appears when nothing is left to offer, nor during a run, when a new data file must not
  // be chosen.
  if (files.isEmpty() || worker_ != nullptr) return;
  QMenu menu(this);
  for (const QString& file : files) {
    // The path is copied into the action, which then takes the same way into the logic as a
    // dropped file.
    menu.addAction(file, this, [this, file] { logic_.onDataFileChosen(file.toStdString()); });
  }
  // The position arrives in the coordinates of the button and the menu wants those of the screen.
  // exec() returns after the menu has closed, so the local menu lives long enough.
  menu.exec(control(kOpenButton)->mapToGlobal(where));
}

// Gives null for an unknown id. Most callers test for it or use a cast that passes null on.
QWidget* QtMainWindow::control(int controlId) const {
  const auto found = controls_.find(controlId);
  return found == controls_.end() ? nullptr : found->second;
}

// Finds the kind of widget by trying the casts in turn. An unknown id, or a control of another
// kind such as a spin box, fails all of them and the call does nothing.
void QtMainWindow::setControlText(int controlId, std::string_view text) {
  QWidget* widget = control(controlId);
  const QString qtext = toQString(text);
  if (auto* line = qobject_cast<StatusLine*>(widget)) line->setStatusText(qtext);
  else if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(qtext);
  else if (auto* field = qobject_cast<QLineEdit*>(widget)) field->setText(qtext);
  else if (auto* button = qobject_cast<QPushButton*>(widget)) button->setText(qtext);
}

// Gives the content of an input as text whatever its widget: a thread count of 8 comes back as
// "8", a choice as its word. An unknown id or a control without a value gives an empty text.
std::string QtMainWindow::fieldText(int fieldId) {
  if (auto* field = qobject_cast<QLineEdit*>(control(fieldId))) return field->text().toStdString();
  if (auto* box = qobject_cast<QSpinBox*>(control(fieldId))) return std::to_string(box->value());
  if (auto* choice = qobject_cast<QComboBox*>(control(fieldId))) {
    return choice->currentText().toStdString();
  }
  return {};
}

std::optional<std::string> QtMainWindow::askOutputFolder(std::string_view text,
                                                         std::string_view proposed) {
  return outputFolderPresenter_(this, toQString(text), toQString(proposed));
}

std::string QtMainWindow::documentsFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Qt returns an empty path when it cannot determine the documents folder; the home folder stands
  // in then.
  return (documents.isEmpty() ? QDir::homePath() : documents).toStdString();
}

std::string QtMainWindow::homeFolder() { return QDir::homePath().toStdString(); }

// Takes away the closing text that finishRun leaves on the bar, along with its value.
void QtMainWindow::clearRunProgress() {
  progressBar_->setValue(0);
  progressBar_->setFormat(QString());
  progressBar_->setTextVisible(false);
}

// A question box runs its own event loop, so a run can end and finishRun can be called while the
// box is still open. This replaces the text of the box in place; with no box open the text is just
// kept.
void QtMainWindow::updateOpenQuestion(std::string_view text) {
  openQuestionUpdate_ = toQString(text);
  if (openQuestion_ != nullptr) openQuestion_->setText(openQuestionUpdate_);
}

std::optional<std::string> QtMainWindow::chooseFileToOpen(std::span<const FileFilter> filters) {
  return fileChooser_(this, filters);
}

void QtMainWindow::showMessageBox(std::string_view text, std::string_view caption) {
  messagePresenter_(this, toQString(text), toQString(caption));
}

bool QtMainWindow::askYesNo(std::string_view text, std::string_view caption) {
  return questionPresenter_(this, toQString(text), toQString(caption));
}

std::optional<std::string> QtMainWindow::chooseFolder(std::string_view start) {
  return folderChooser_(this, toQString(start));
}

// Runs the import dialog, starting with one table or, for an empty path, with none. Gives the path
// of the file written, or nothing when the dialog was cancelled.
std::optional<std::string> QtMainWindow::importTables(std::string_view tablePath) {
  QStringList tables;
  if (!tablePath.empty()) tables << toQString(tablePath);
  QtImportDialog dialog(tables, this);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.writtenFile().toStdString();
}

void QtMainWindow::openImportDialog() {
  // The request comes from the results window, which setInputEnabled does not lock, so a run in
  // progress has to be checked here.
  if (worker_ != nullptr) return;
  if (const std::optional<std::string> written = importTables({})) {
    logic_.onDataFileChosen(*written);
  }
}

ReplaceAnswer QtMainWindow::askReplaceResults(std::string_view text) {
  return replacePresenter_(this, toQString(text));
}

// An unknown id or a control that is no check box counts as not checked.
bool QtMainWindow::isControlChecked(int controlId) {
  auto* box = qobject_cast<QCheckBox*>(control(controlId));
  return box != nullptr && box->isChecked();
}

std::optional<std::string> QtMainWindow::rememberedOutputFolder() {
  const QString folder = settings_->value(kOutputFolderKey).toString();
  // A missing entry reads as an empty text, so a folder that was not remembered and an empty one
  // both give nothing.
  if (folder.isEmpty()) return std::nullopt;
  return folder.toStdString();
}

void QtMainWindow::rememberOutputFolder(std::string_view folder) {
  settings_->setValue(kOutputFolderKey, toQString(folder));
  settings_->sync();
}

// Moves the file to the front of the recent list and remembers its folder for the next file
// dialog. Opening the third of eight files again keeps eight entries, while a new ninth file
// pushes out the oldest.
void QtMainWindow::rememberDataFile(std::string_view path) {
  // The absolute form makes one file compare equal however its path was given, which the removal
  // of duplicates relies on.
  const QString file = QFileInfo(toQString(path)).absoluteFilePath();
  QStringList files = recentFiles();
  files.removeAll(file);
  files.prepend(file);
  while (files.size() > kRecentFileCount) files.removeLast();
  settings_->setValue(kRecentFilesKey, files);
  settings_->setValue(kLastFolderKey, QFileInfo(file).absolutePath());
  settings_->sync();
}

void QtMainWindow::markFieldInvalid(int fieldId, bool invalid, std::string_view tooltip) {
  auto* field = qobject_cast<QLineEdit*>(control(fieldId));
  if (field == nullptr) return;
  // An empty style sheet brings back the normal look of the field.
  field->setStyleSheet(invalid ? QStringLiteral("QLineEdit { border: 2px solid red; }") : QString());
  // As rich text the tooltip is wrapped to a readable width instead of one long line.
  QString html = toQString(tooltip).toHtmlEscaped();
  // Runs after the escaping: the other way round, the inserted line breaks would be escaped too
  // and appear as text.
  html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
  field->setToolTip(html.isEmpty() ? QString() : QStringLiteral("<qt>") + html + QStringLiteral("</qt>"));
}

void QtMainWindow::setControlEnabled(int controlId, bool enabled) {
  if (QWidget* widget = control(controlId)) widget->setEnabled(enabled);
}

void QtMainWindow::showResults(const ResultsWindowContent& content) {
  // The results window is made at the first results and reused afterwards, so its signal is
  // connected once. As a child of this window it is deleted with it.
  if (resultsWindow_ == nullptr) {
    resultsWindow_ = new QtResultsWindow(this);
    // File > Import tables... in the results window opens this window's import dialog.
    connect(resultsWindow_, &QtResultsWindow::importTablesRequested, this,
            &QtMainWindow::openImportDialog);
  }
  resultsWindow_->setContent(content);
  resultsWindow_->show();
  resultsWindow_->raise();
  resultsWindow_->activateWindow();
  emit resultsShown();
}

void QtMainWindow::showNumericalWarning(const QString& message) {
  const auto present = [this, message] {
    messagePresenter_(this, message, toQString(dialog_texts::kNumericalWarningCaption));
  };
  // A blocking queued call to the own thread would wait for itself for good, so on the window's
  // thread the box is shown directly.
  if (QThread::currentThread() == thread()) {
    present();
  } else {
    // The kernel goes on only after the box on the window's thread has been closed.
    QMetaObject::invokeMethod(this, present, Qt::BlockingQueuedConnection);
  }
}

FrameMetrics QtMainWindow::frameMetrics() {
  // The size of the style's title bar buttons is used for the first two metrics alike.
  const int button = style()->pixelMetric(QStyle::PM_TitleBarButtonSize, nullptr, this);
  return {button, button, kThinBorderWidth};
}

PixelPoint QtMainWindow::clientOriginOnScreen() {
  const QPoint origin = mapToGlobal(QPoint(0, 0));
  return {origin.x(), origin.y()};
}

// Leaves out the strip with the progress bar and Cancel, which is why the height is not the
// widget's own.
PixelSize QtMainWindow::clientSize() { return {width(), dialogAreaHeight_}; }

// In screen coordinates, whereas moveControl takes coordinates within the window. With the
// window's origin at (100, 50), a control at (130, 90) on the screen has the geometry position
// (30, 40).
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

// Resets what the last run left behind, then hands the request to a new thread and returns at
// once; finishRun picks up the end. The resets must come before the thread starts, because from
// then on the run writes to workerResults_ and asks for the cancel flag.
void QtMainWindow::startInference(const std::string& dataFilePath,
                                  const InferenceParameters& parameters,
                                  const std::string& outputFolder, const RunChoices& choices) {
  // Comes first, so that a second run cannot be started from the controls while worker_ is in use.
  // It also enables Cancel.
  setInputEnabled(false);
  progress_ = RunProgressTracker{};
  workerResults_ = RunResults{};
  // Without this, a cancel request from the run before would stop the new one at its first check.
  progressObserver_->reset();
  progressBar_->setValue(0);
  progressBar_->setTextVisible(true);
  // Started before refreshProgress, which puts the elapsed time into the bar's text.
  runClock_.start();
  clockTimer_->start();
  refreshProgress();

  RunRequest request{.dataFile = dataFilePath, .parameters = parameters, .settings = {}};
  RunSettings& settings = request.settings;
  settings.outputDirectory = outputFolder;
  // The settings hold plain pointers to the sink and the observer. Both stay owned by the window,
  // whose destructor waits for the run.
  settings.warnings = warningSink_.get();
  settings.observer = progressObserver_.get();
  settings.stability = choices.leaveOneOutStability;
  settings.threadCount = choices.threadCount;
  settings.solver = choices.solver;
  settings.program = "kintrace";
  settings.regularDataFileOnly = true;
  // The engine checks the request before it touches anything; a refusal ends the run like any
  // other failure, with its message.
  worker_ = QThread::create([this, request] { workerOutcome_ = runInference(request); });
  // Connected before the start, so that a run that ends at once is not missed. The signal comes
  // from the run's thread and the window lives in another, so Qt queues the call and finishRun
  // runs on the window's thread, after the progress calls the run had queued earlier.
  connect(worker_, &QThread::finished, this, &QtMainWindow::finishRun);
  worker_->start();
  emit runStarted();
}

// Only asks for the end: the run stops when it next looks at the flag, and finishRun then restores
// the controls. Disabling the button shows that the request was taken; setInputEnabled enables it
// again for the next run.
void QtMainWindow::cancelInference() {
  progressObserver_->requestCancel();
  cancelButton_->setEnabled(false);
}

// Called for each progress report and by clockTimer_, so the elapsed time goes on between reports.
// The clock counts milliseconds: 1500 becomes 1.5 seconds.
void QtMainWindow::refreshProgress() {
  // The text first, so that whoever follows the bar's valueChanged reads the text of the value.
  progressBar_->setFormat(QString::fromStdString(
      progress_.text() + "  (" + durationText(static_cast<double>(runClock_.elapsed()) / 1000.0) +
      ")"));
  progressBar_->setValue(progress_.percent());
  emit progressShown(progressBar_->format(), progressBar_->value());
}

void QtMainWindow::finishRun() {
  // The finished signal is sent while the thread is still winding up. Deleting a QThread that has
  // not ended aborts the program, so the wait comes first.
  worker_->wait();
  delete worker_;
  // Cleared before the logic is told, since the menu of recent files, dropped files and the import
  // are refused while it is set.
  worker_ = nullptr;
  // A further tick would put the progress text back over the closing text set below.
  clockTimer_->stop();
  const double seconds = static_cast<double>(runClock_.elapsed()) / 1000.0;
  // Asked before ok(), so that a run the user stopped is reported as cancelled and not as a
  // failure.
  if (workerOutcome_.status.kind() == StatusKind::Cancelled) {
    progressBar_->setFormat(QStringLiteral("Cancelled after ") + toQString(durationText(seconds)));
  } else if (!workerOutcome_.ok()) {
    progressBar_->setFormat(QStringLiteral("Stopped"));
  } else {
    progressBar_->setFormat(QStringLiteral("Finished in ") + toQString(durationText(seconds)));
  }
  // Comes before the call to the logic, so that whatever the logic then sets on the controls is
  // not undone here.
  setInputEnabled(true);
  logic_.onInferenceFinished(workerOutcome_, workerResults_);
  emit runFinished();
}

// Switches the input controls of both tables and, the other way round, Cancel. Static texts keep
// their look. The tables were turned into widgets by buildControls, so the lookup by id finds one
// for each entry.
void QtMainWindow::setInputEnabled(bool enabled) {
  const auto setEnabled = [this, enabled](const ControlTemplate& entry) {
    // The Results button follows the results, which the logic knows.
    if (entry.kind != ControlKind::StaticText && entry.id != kResultsButton) {
      control(entry.id)->setEnabled(enabled);
    }
  };
  for (const ControlTemplate& entry : kMainDialogControls) setEnabled(entry);
  for (const ControlTemplate& entry : kAddedControls) setEnabled(entry);
  cancelButton_->setEnabled(!enabled);
  // A disabled control loses the focus, so after a run it is put back on the Infer button.
  if (enabled) control(kInferButton)->setFocus();
}

// Hides the window and tells the logic, but deletes nothing; the object stays with its owner.
void QtMainWindow::destroyWindow() {
  hide();
  logic_.onWindowDestroyed();
}

// The window does not end the program itself; whoever created it has to connect this signal.
void QtMainWindow::postQuit(int exitCode) { emit quitRequested(exitCode); }

void QtMainWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  logic_.onWindowSized();
}

void QtMainWindow::closeEvent(QCloseEvent* event) {
  // The close box ends the program as Exit does; during a run the logic asks first.
  event->ignore();
  // Because the event has been ignored, Qt leaves the window open, and it disappears when
  // destroyWindow hides it.
  logic_.onCloseRequested();
}

void QtMainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // A drag that is not accepted here gets no drop event, so the pointer already shows during a
  // run, or over a drag without a local file, that dropping does nothing.
  if (worker_ == nullptr && !draggedLocalFile(event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
  }
}

void QtMainWindow::dropEvent(QDropEvent* event) {
  const QString file = draggedLocalFile(event->mimeData());
  // Tested again, because a run may have started between the entering of the drag and the drop.
  if (worker_ != nullptr || file.isEmpty()) return;
  event->acceptProposedAction();
  logic_.onDataFileChosen(file.toStdString());
}

// QDialog calls this for Escape, and its own version would hide the window past the logic.
void QtMainWindow::reject() {
  // Escape does not close the window; only Exit (or the close box) does.
}

}  // namespace kintrace
