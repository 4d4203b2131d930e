#pragma once

namespace kintrace {

// Ids of the main window's controls. The window system addresses every control by these numbers.
enum ControlId : int {
  kExitButton = 30001,
  kOpenButton = 30002,
  kAboutButton = 30003,

  kInferButton = 1015,

  kLambdaField = 1009,
  kLinkThresholdField = 1010,
  kCoexpressionField = 1023,

  kLambdaLabel = 1014,
  kLinkThresholdLabel = 1016,
  kCoexpressionLabel = 1024,

  // The three one-line status texts.
  kPathStatusLine = 1007,     // chosen path, threshold echoes, About contact line
  kLambdaStatusLine = 1011,   // Lambda echo, output-files note, About description line
  kMainStatusLine = 1013,     // main message: file ready, run started/finished, field messages

  // The output folder's field with its label and Browse button, the button that shows the last
  // run's results again, and Cancel, which shows only while a run works.
  kOutputFolderLabel = 1030,
  kOutputFolderField = 1031,
  kBrowseButton = 1032,
  kResultsButton = 1033,
  kCancelButton = 1034,
  // When checked, every run writes into a new subfolder of the output folder.
  kSubfolderPerRunBox = 1035,
  // When checked, a run on three or more time courses also runs once without each of them and
  // writes each link's leave-one-out stability.
  kStabilityBox = 1036,
  // Opens an earlier results folder in the results window.
  kOpenResultsButton = 1037,
  // How many threads a run uses, with its label: at most the processors the window may use.
  kThreadsLabel = 1038,
  kThreadsField = 1039,
  // The form of the row programmes ("auto", "tableau", "row-space"), with its label.
  kSolverLabel = 1040,
  kSolverField = 1041,
};

}  // namespace kintrace
