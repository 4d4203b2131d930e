#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/results_summary.h"
#include "engine/inference_parameters.h"
#include "engine/solver_choice.h"

namespace kintrace {

// A rectangle in pixels.
struct PixelRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct PixelPoint {
  int x = 0;
  int y = 0;
};

struct PixelSize {
  int width = 0;
  int height = 0;
};

// Sizes of the window frame's parts, in pixels.
struct FrameMetrics {
  int captionButtonWidth = 0;   // width of one caption (title bar) button
  int captionButtonHeight = 0;  // height of one caption button
  int borderWidth = 0;          // width of a thin window border
};

// One entry of the file-open dialog's type list: a description and a file-name pattern.
struct FileFilter {
  std::string_view description;
  std::string_view pattern;
};

// How a run started by Infer works, beside its parameters and folder.
struct RunChoices {
  int threadCount = 1;                          // threads of this process
  SolverChoice solver = SolverChoice::automatic;  // the form of the row programmes
  bool leaveOneOutStability = false;            // RunSettings::stability
};

// The answers to the question asked before a run would replace another data file's results.
enum class ReplaceAnswer { Replace, ChooseAnotherFolder, Cancel };

// What the main window's logic needs from a window toolkit. All calls are made on the window's
// thread. Control ids are those of control_ids.h.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // Replaces the text of the control `controlId`. Setting an edit field's text this way does not
  // report a text change back to the logic.
  virtual void setControlText(int controlId, std::string_view text) = 0;

  // Returns the whole current text of the edit field `fieldId` (the caller keeps what it needs).
  virtual std::string fieldText(int fieldId) = 0;

  // Shows the modal file-open dialog with `filters` (the first one selected), no name
  // preselected, no existence check. Returns the chosen path, or nothing when the user cancels or
  // the dialog fails.
  virtual std::optional<std::string> chooseFileToOpen(std::span<const FileFilter> filters) = 0;

  // Shows a modal message box with `text`, `caption` and one OK button; returns once the user
  // has closed it.
  virtual void showMessageBox(std::string_view text, std::string_view caption) = 0;

  // Shows a modal question with `text`, `caption` and the buttons Yes and No; true for Yes.
  virtual bool askYesNo(std::string_view text, std::string_view caption) = 0;

  // Shows a modal question with `text` and the buttons Replace, Choose another folder and Cancel
  // (Cancel also for the close box and Escape).
  virtual ReplaceAnswer askReplaceResults(std::string_view text) = 0;

  // Whether the check box `controlId` is checked.
  virtual bool isControlChecked(int controlId) = 0;

  // The output folder of the last run started before, across program starts; nothing when none
  // has been kept.
  virtual std::optional<std::string> rememberedOutputFolder() = 0;
  // Keeps `folder` as the output folder for the next program start.
  virtual void rememberOutputFolder(std::string_view folder) = 0;

  // Shows the modal folder dialog opened at `start`; returns the chosen folder, or nothing when
  // the user cancels.
  virtual std::optional<std::string> chooseFolder(std::string_view start) = 0;

  // Asks where the first run's results go, with `text` and the buttons Use this folder (`proposed`),
  // Choose another folder... (the folder dialog, opened at `proposed`) and Cancel. Returns the
  // folder chosen, or nothing when the user cancels.
  virtual std::optional<std::string> askOutputFolder(std::string_view text,
                                                     std::string_view proposed) = 0;

  // The user's documents folder (absolute), where results go when the data file's own folder
  // takes none.
  virtual std::string documentsFolder() = 0;
  // The user's home folder (absolute).
  virtual std::string homeFolder() = 0;

  // Opens the modal import dialog with the table `tablePath` listed; returns the data file that
  // the user wrote from it, or nothing when the dialog was cancelled.
  virtual std::optional<std::string> importTables(std::string_view tablePath) = 0;

  // Keeps `path` (a data file that could be read) first among the recent data files and its folder
  // as the folder where the file-open dialog starts, across program starts.
  virtual void rememberDataFile(std::string_view path) = 0;

  // Marks the edit field `fieldId` (with a red frame) as needing a look, for invalid text or a
  // number the user should check, or clears the mark; `tooltip` becomes the field's tooltip
  // either way.
  virtual void markFieldInvalid(int fieldId, bool invalid, std::string_view tooltip) = 0;

  // Clears what the progress bar says about the last run.
  virtual void clearRunProgress() = 0;

  // Replaces the text of the yes/no question open now (one asked by askYesNo that has not been
  // answered yet); does nothing when none is open.
  virtual void updateOpenQuestion(std::string_view text) = 0;

  // Enables or disables the control `controlId`.
  virtual void setControlEnabled(int controlId, bool enabled) = 0;

  // Opens the results window with `content`, or brings it to the front with that content.
  virtual void showResults(const ResultsWindowContent& content) = 0;

  // Geometry, all in pixels. Screen rectangles are in screen coordinates; `moveControl` places a
  // control relative to the client area's top-left corner and repaints it.
  virtual FrameMetrics frameMetrics() = 0;
  virtual PixelPoint clientOriginOnScreen() = 0;
  virtual PixelSize clientSize() = 0;
  virtual PixelRect controlScreenRect(int controlId) = 0;
  virtual void moveControl(int controlId, const PixelRect& rectInClient) = 0;

  // Starts one inference run on `dataFilePath` (the path field without its trailing blanks) with
  // `parameters`, writing into `outputFolder`, as `choices` say. The window shows no input but Cancel
  // while the run works. When the run has returned, the window system calls MainDialog::onInferenceFinished with
  // its outcome, its results and its duration on the window's thread; it may do so before
  // startInference returns.
  virtual void startInference(const std::string& dataFilePath,
                              const InferenceParameters& parameters,
                              const std::string& outputFolder, const RunChoices& choices) = 0;

  // Asks the run under way to stop at its next check; it then finishes as cancelled.
  virtual void cancelInference() = 0;

  // Destroys the window; the window system then calls MainDialog::onWindowDestroyed.
  virtual void destroyWindow() = 0;

  // Ends the message loop once the current handler returns; `exitCode` becomes the program's
  // exit status.
  virtual void postQuit(int exitCode) = 0;
};

}  // namespace kintrace
