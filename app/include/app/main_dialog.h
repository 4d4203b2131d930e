#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/results_summary.h"
#include "app/run_results.h"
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

// The echo lines of onInferClicked: "Lambda: 0" and "Link threshold: 1e-06, co-expression
// threshold: 0.3", each value in the shortest form that reads back as the same double.
std::string lambdaEchoText(const InferenceParameters& parameters);
std::string thresholdsEchoText(const InferenceParameters& parameters);

// `text` without its trailing blanks (the path held by the path field).
std::string_view withoutTrailingBlanks(std::string_view text);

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

  // Sets the three parameter fields to their initial texts and tooltips saying what each
  // parameter does; reports no text change.
  void showInitialFieldTexts();

  // Sets the output folder field to the remembered output folder when it is still a folder, else
  // leaves it empty (the first run then asks where its results go); reports no change. Results is
  // enabled when that folder holds a complete, recorded result set (holdsRecordedResults), and
  // then opens it.
  void showInitialOutputFolder();

  // Open: asks for a data file and takes the choice as onDataFileChosen does. Cancelling changes
  // nothing.
  void onOpenClicked();

  // A data file was chosen (by Open, dropped on the window or named on the command line): shows
  // its path and keeps it as the data file, then reads its header: a usable file shows the ready
  // message and "K time courses, G genes, M points" and is remembered among the recent files; a
  // file that cannot be used shows why in the main status line (it stays chosen, and Infer reports
  // it again). A path too long for the path field is refused and the previous choice stays.
  // A table of time courses (.csv, .tsv) opens the import dialog instead; the data file written
  // there is then taken as chosen, and cancelling it changes nothing.
  void onDataFileChosen(const std::string& path);

  // Browse: asks for the output folder, starting at the field's folder, puts the choice into the
  // output folder field, remembers it and clears the main status line. When no run of this
  // window has results, Results then follows the folder as at start.
  void onBrowseClicked();

  // Open results... (Ctrl+Shift+O): asks for a results folder, starting at the output folder, and
  // opens it as openResultsFolder does. Does nothing while a run works.
  void onOpenResultsClicked();

  // Shows the earlier results in `folder` (loadResultsFolder) in the results window; Results then
  // shows them again. A folder that cannot be opened is reported in a message box and the main
  // status line, naming the file and what is wrong; what Results showed stays. Returns whether
  // the folder was opened.
  bool openResultsFolder(const std::string& folder);

  // Cancel: asks the run under way to stop. Does nothing when no run works.
  void onCancelClicked();

  // The close box (or Alt+F4): ends the program as Exit does; during a run it first asks whether
  // to cancel the run, and if so closes the window once the run has stopped. When the run ends
  // while the question is open, the question says so.
  void onCloseRequested();

  // Results: shows the last successful run's results window again (until the next run starts),
  // or the results of the output folder found at start.
  void onResultsClicked();

  // About: shows the program's title and version and a short description in the status lines.
  void onAboutClicked();

  // Infer: re-reads the three fields, echoes the values and, when a data file has been chosen and
  // the output folder can be written, starts a run with it on the threads of the thread field (at
  // most the usable processors; all of them when the field holds no positive number). With no
  // output folder chosen yet (an empty field) the user is asked first, with a folder named after
  // the data file beside it proposed (or one in the documents' Kintrace folder when the data
  // file's folder takes none); the answer becomes the field's folder. The home folder itself in
  // the field is asked about the same way, once a session. An output folder that cannot be
  // written is reported with its absolute path and nothing is run. The folder is remembered.
  // With "new subfolder for each run" checked, the run writes into a new subfolder named after
  // the data file and the time. Otherwise, when the folder holds results of another data file
  // (by its run record) or results without a record that this window did not make from this
  // file, the user is asked first: Replace runs, Choose another folder asks for one and checks
  // again, Cancel runs nothing. Does nothing while a run works.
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

  // The run started by onInferClicked returned with `outcome`: shows the closing texts and opens
  // the results window with `results` and the figures of the outcome's summary; or says that the
  // run was cancelled; or shows the error in status line 1013 and in a message box. After a
  // cancelled or failed run the earlier results (still in their folder) stay available under
  // Results.
  void onInferenceFinished(const RunOutcome& outcome, const RunResults& results = {});

  const InferenceParameters& parameters() const { return parameters_; }
  const std::string& dataFilePath() const { return dataFilePath_; }
  bool runInProgress() const { return runInProgress_; }
  // The results window's content of the last successful run, until the next run starts.
  const std::optional<ResultsWindowContent>& lastResults() const { return lastResults_; }

 private:
  void clearStatusLines();
  void showFieldPurposes();
  // The folder the run started by Infer writes into, after the checks and questions of
  // onInferClicked; nothing when no run is to start (the reason is shown).
  std::optional<std::filesystem::path> folderForRun(const std::filesystem::path& dataFile);
  void restoreEarlierResults();
  // Enables Results for the folder in the output folder field when it holds a recorded set and no
  // run of this window has results.
  void followFolderResults();
  // The output folder for a run when none has been chosen yet (or the home folder itself is the
  // one in the field): asks, the question starting with `questionStart`; nothing when cancelled.
  std::optional<std::filesystem::path> askFirstOutputFolder(const std::filesystem::path& dataFile,
                                                            std::string_view questionStart);
  // The thread count of the thread field, clamped to the usable processors.
  int runThreadCount();

  WindowSystem& window_;
  InferenceParameters parameters_;
  std::string dataFilePath_;  // kPathFieldLength characters; all blanks: no file chosen
  bool runInProgress_ = false;
  bool closeAfterRun_ = false;
  bool closeQuestionOpen_ = false;
  bool homeConfirmed_ = false;  // the user kept the home folder as the output folder
  // The folder whose recorded results Results opens while no run of this window has results.
  std::string folderResults_;
  // The run under way: its parameters and absolute output folder, for the results' summary.
  InferenceParameters runParameters_;
  std::string runOutputFolder_;
  std::string runDataFile_;
  std::optional<ResultsWindowContent> lastResults_;
  std::optional<ResultsWindowContent> earlierResults_;  // while a run works
  // The folder and data file of the last run that finished in this window.
  std::string lastRunFolder_;
  std::string lastRunDataFile_;
};

}  // namespace kintrace
