#pragma once

#include <string>
#include <string_view>

#include "app/window_system.h"
#include "engine/inference_parameters.h"
#include "engine/run_inference.h"

namespace kintrace {

// Length of the data-file path field: at most 259 characters of path, blank-padded.
inline constexpr std::size_t kPathFieldLength = 260;
// Length of the buffer into which a parameter field's text is read before it is parsed.
inline constexpr std::size_t kFieldTextLength = 256;

// Returns `value` rendered by renderFreeReal with its leading and trailing blanks removed
// (0.3 gives "0.300000000000000", 1e-6 gives "1.000000000000000E-006").
std::string parameterText(double value);

// Turns a file-name buffer into the 260-character path field: the name ends at the buffer's
// first NUL character (or at its end), and every position from there to 260 is a blank. A name
// longer than 260 characters is cut to 260.
std::string padFileName(std::string_view nameBuffer);

// The main window's logic: its state (the parameters and the chosen data file) and the handlers
// of its events. It knows no toolkit; everything it shows or asks goes through `WindowSystem`.
class MainDialog {
 public:
  // Starts with the default parameters and no data file chosen. `window` must outlive the dialog.
  explicit MainDialog(WindowSystem& window);

  // Sets the three parameter fields to their initial texts; reports no text change.
  void showInitialFieldTexts();

  // Open: asks for a data file; on a choice shows its path and the ready message and keeps it as
  // the data file. Cancelling changes nothing.
  void onOpenClicked();

  // About: shows the program's title and version and a short description in the status lines.
  void onAboutClicked();

  // Infer: re-reads the three fields, echoes the values and, when a data file has been chosen,
  // starts a run with it. Does nothing while a run works.
  void onInferClicked();

  // The text of field `controlId` changed: takes a valid number into its parameter and echoes it,
  // or shows the field's error message and keeps the parameter. Other ids are ignored.
  void onParameterFieldChanged(int controlId);

  // Exit: destroys the window.
  void onExitClicked();

  // The window was destroyed: ends the message loop with exit code 0.
  void onWindowDestroyed();

  // The window's size changed: moves Open, About and Exit to the right edge and the status line
  // 1007 to the bottom, keeping their sizes.
  void onWindowSized();

  // The run started by onInferClicked returned with `outcome`: shows the closing texts, or the
  // error in status line 1013 and in a message box.
  void onInferenceFinished(const RunOutcome& outcome);

  const InferenceParameters& parameters() const { return parameters_; }
  const std::string& dataFilePath() const { return dataFilePath_; }
  bool runInProgress() const { return runInProgress_; }

 private:
  void clearStatusLines();

  WindowSystem& window_;
  InferenceParameters parameters_;
  std::string dataFilePath_;  // kPathFieldLength characters; all blanks: no file chosen
  bool runInProgress_ = false;
};

}  // namespace kintrace
