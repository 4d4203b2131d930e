#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "app/dialog_template.h"
#include "app/main_dialog.h"
#include "app/run_progress_text.h"
#include "app/run_results.h"
#include "app/window_system.h"
#include "engine/run_inference.h"

class QMessageBox;
class QProgressBar;
class QSettings;
class QThread;
class QTimer;

namespace kintrace {

class QtResultsWindow;

// The main window on Qt Widgets: builds the controls from kMainDialogTemplate and kAddedControls,
// forwards their events to MainDialog and carries out MainDialog's requests. A run works on a
// worker thread while the window stays painted, shows the run's progress and elapsed time and
// takes no input but Cancel. A data file dropped on the window is taken as if chosen by Open.
class QtMainWindow : public QDialog, public WindowSystem {
  Q_OBJECT

 public:
  // Asks the user for a file to open; returns nothing on cancel. Replaceable for tests.
  using FileChooser =
      std::function<std::optional<std::string>(QWidget* owner, std::span<const FileFilter>)>;
  // Shows a modal message and returns once the user has acknowledged it. Replaceable for tests.
  using MessagePresenter =
      std::function<void(QWidget* owner, const QString& text, const QString& caption)>;
  // Asks a yes/no question; true for yes. Replaceable for tests.
  using QuestionPresenter =
      std::function<bool(QWidget* owner, const QString& text, const QString& caption)>;
  // Asks for a folder, starting at `start`; returns nothing on cancel. Replaceable for tests.
  using FolderChooser = std::function<std::optional<std::string>(QWidget* owner, const QString& start)>;
  // Asks whether to replace a folder's results. Replaceable for tests.
  using ReplacePresenter = std::function<ReplaceAnswer(QWidget* owner, const QString& text)>;
  // Asks where the first run's results go (WindowSystem::askOutputFolder). Replaceable for tests.
  using OutputFolderPresenter = std::function<std::optional<std::string>(
      QWidget* owner, const QString& text, const QString& proposed)>;

  explicit QtMainWindow(QWidget* parent = nullptr);
  ~QtMainWindow() override;

  void setFileChooser(FileChooser chooser) { fileChooser_ = std::move(chooser); }
  void setMessagePresenter(MessagePresenter presenter) { messagePresenter_ = std::move(presenter); }
  void setQuestionPresenter(QuestionPresenter presenter) { questionPresenter_ = std::move(presenter); }
  void setFolderChooser(FolderChooser chooser) { folderChooser_ = std::move(chooser); }
  void setReplacePresenter(ReplacePresenter presenter) { replacePresenter_ = std::move(presenter); }
  void setOutputFolderPresenter(OutputFolderPresenter presenter) {
    outputFolderPresenter_ = std::move(presenter);
  }
  // The text the open yes/no question was last changed to (updateOpenQuestion); empty before.
  const QString& openQuestionUpdate() const { return openQuestionUpdate_; }
  // Where the recent data files, the last folders and the subfolder choice are kept; the user's
  // settings by default. The output folder field and the subfolder box are set from them anew.
  void setSettings(std::unique_ptr<QSettings> settings);
  // The recent data files, most recent first.
  QStringList recentFiles() const;

  MainDialog& logic() { return logic_; }
  // The control with `controlId`, or null for an unknown id.
  QWidget* control(int controlId) const;
  QProgressBar* progressBar() const { return progressBar_; }
  // The results window, once a run has opened it.
  QtResultsWindow* resultsWindow() const { return resultsWindow_; }
  const DialogBaseUnits& baseUnits() const { return baseUnits_; }

  // Shows a numerical warning from any thread and returns once it has been acknowledged.
  void showNumericalWarning(const QString& message);

  // WindowSystem
  void setControlText(int controlId, std::string_view text) override;
  std::string fieldText(int fieldId) override;
  std::optional<std::string> chooseFileToOpen(std::span<const FileFilter> filters) override;
  void showMessageBox(std::string_view text, std::string_view caption) override;
  bool askYesNo(std::string_view text, std::string_view caption) override;
  std::optional<std::string> chooseFolder(std::string_view start) override;
  std::optional<std::string> askOutputFolder(std::string_view text,
                                             std::string_view proposed) override;
  std::string documentsFolder() override;
  std::string homeFolder() override;
  void clearRunProgress() override;
  void updateOpenQuestion(std::string_view text) override;
  ReplaceAnswer askReplaceResults(std::string_view text) override;
  bool isControlChecked(int controlId) override;
  std::optional<std::string> rememberedOutputFolder() override;
  void rememberOutputFolder(std::string_view folder) override;
  std::optional<std::string> importTables(std::string_view tablePath) override;
  void rememberDataFile(std::string_view path) override;
  void markFieldInvalid(int fieldId, bool invalid, std::string_view tooltip) override;
  void setControlEnabled(int controlId, bool enabled) override;
  void showResults(const ResultsWindowContent& content) override;
  FrameMetrics frameMetrics() override;
  PixelPoint clientOriginOnScreen() override;
  PixelSize clientSize() override;
  PixelRect controlScreenRect(int controlId) override;
  void moveControl(int controlId, const PixelRect& rectInClient) override;
  void startInference(const std::string& dataFilePath, const InferenceParameters& parameters,
                      const std::string& outputFolder, const RunChoices& choices) override;
  void cancelInference() override;
  void destroyWindow() override;
  void postQuit(int exitCode) override;

 public slots:
  // Opens the import dialog with no table listed; the data file written there becomes the
  // window's data file. Does nothing while a run works.
  void openImportDialog();

 signals:
  // The window was destroyed by Exit (or the close box); the program should end with `exitCode`.
  void quitRequested(int exitCode);
  // A run has started; the window takes no input until runFinished.
  void runStarted();
  // A run has returned and its outcome is shown.
  void runFinished();
  // The results window has been opened or brought to the front.
  void resultsShown();
  // The progress bar shows `text` (its format, with the elapsed time) at `percent`.
  void progressShown(const QString& text, int percent);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  class WarningSink;
  class ProgressObserver;

  void buildControls();
  void addControl(const ControlTemplate& entry, QWidget*& previousInTabOrder);
  void showRecentFilesMenu(const QPoint& where);
  void refreshProgress();
  void finishRun();
  void setInputEnabled(bool enabled);
  void applySettings();

  MainDialog logic_;
  DialogBaseUnits baseUnits_{};
  std::map<int, QWidget*> controls_;
  QProgressBar* progressBar_ = nullptr;
  int dialogAreaHeight_ = 0;
  bool defaultButtonSet_ = false;  // height of the template's client area, above the progress strip

  QWidget* cancelButton_ = nullptr;

  FileChooser fileChooser_;
  MessagePresenter messagePresenter_;
  QuestionPresenter questionPresenter_;
  FolderChooser folderChooser_;
  ReplacePresenter replacePresenter_;
  OutputFolderPresenter outputFolderPresenter_;
  QPointer<QMessageBox> openQuestion_;  // the yes/no question open now, if any
  QString openQuestionUpdate_;
  std::unique_ptr<QSettings> settings_;

  std::unique_ptr<WarningSink> warningSink_;
  std::unique_ptr<ProgressObserver> progressObserver_;
  QThread* worker_ = nullptr;
  RunOutcome workerOutcome_;   // written by the worker, read after it has finished
  RunResults workerResults_;   // likewise
  RunProgressTracker progress_;
  QElapsedTimer runClock_;
  QTimer* clockTimer_ = nullptr;  // repaints the elapsed time while a run works
  QPointer<QtResultsWindow> resultsWindow_;
};

}  // namespace kintrace
