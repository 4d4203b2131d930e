#pragma once

#include <QDialog>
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
#include "app/window_system.h"
#include "engine/run_inference.h"

class QProgressBar;
class QThread;

namespace kintrace {

// The main window on Qt Widgets: builds the controls from kMainDialogTemplate, forwards their
// events to MainDialog and carries out MainDialog's requests. A run works on a worker thread while
// the window stays painted, shows the run's progress and takes no input.
class QtMainWindow : public QDialog, public WindowSystem {
  Q_OBJECT

 public:
  // Asks the user for a file to open; returns nothing on cancel. Replaceable for tests.
  using FileChooser =
      std::function<std::optional<std::string>(QWidget* owner, std::span<const FileFilter>)>;
  // Shows a modal message and returns once the user has acknowledged it. Replaceable for tests.
  using MessagePresenter =
      std::function<void(QWidget* owner, const QString& text, const QString& caption)>;

  explicit QtMainWindow(QWidget* parent = nullptr);
  ~QtMainWindow() override;

  void setFileChooser(FileChooser chooser) { fileChooser_ = std::move(chooser); }
  void setMessagePresenter(MessagePresenter presenter) { messagePresenter_ = std::move(presenter); }
  // Directory that receives the run's output files; the working directory by default.
  void setOutputDirectory(std::filesystem::path directory) { outputDirectory_ = std::move(directory); }

  MainDialog& logic() { return logic_; }
  // The control with `controlId`, or null for an unknown id.
  QWidget* control(int controlId) const;
  QProgressBar* progressBar() const { return progressBar_; }
  const DialogBaseUnits& baseUnits() const { return baseUnits_; }

  // Shows a numerical warning from any thread and returns once it has been acknowledged.
  void showNumericalWarning(const QString& message);

  // WindowSystem
  void setControlText(int controlId, std::string_view text) override;
  std::string fieldText(int fieldId) override;
  std::optional<std::string> chooseFileToOpen(std::span<const FileFilter> filters) override;
  void showMessageBox(std::string_view text, std::string_view caption) override;
  FrameMetrics frameMetrics() override;
  PixelPoint clientOriginOnScreen() override;
  PixelSize clientSize() override;
  PixelRect controlScreenRect(int controlId) override;
  void moveControl(int controlId, const PixelRect& rectInClient) override;
  void startInference(const std::string& dataFilePath,
                      const InferenceParameters& parameters) override;
  void destroyWindow() override;
  void postQuit(int exitCode) override;

 signals:
  // The window was destroyed by Exit (or the close box); the program should end with `exitCode`.
  void quitRequested(int exitCode);
  // A run has started; the window takes no input until runFinished.
  void runStarted();
  // A run has returned and its outcome is shown.
  void runFinished();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  class WarningSink;
  class ProgressObserver;

  void buildControls();
  void showProgress(const RunProgress& progress);
  void finishRun();
  void setInputEnabled(bool enabled);

  MainDialog logic_;
  DialogBaseUnits baseUnits_{};
  std::map<int, QWidget*> controls_;
  QProgressBar* progressBar_ = nullptr;
  int dialogAreaHeight_ = 0;  // height of the template's client area, above the progress strip

  FileChooser fileChooser_;
  MessagePresenter messagePresenter_;
  std::filesystem::path outputDirectory_ = ".";

  std::unique_ptr<WarningSink> warningSink_;
  std::unique_ptr<ProgressObserver> progressObserver_;
  QThread* worker_ = nullptr;
  RunOutcome workerOutcome_;  // written by the worker, read after it has finished
};

}  // namespace kintrace
