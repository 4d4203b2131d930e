#pragma once

#include <string_view>

#include "kintrace_version.h"

// The fixed texts that the main window shows. Trailing blanks are part of the texts.
//
// Those marked "(sic)" are the program's established wording, kept byte for byte as its users and
// their notes and files know it: their odd spellings, capitals and trailing blanks are deliberate.
// Do not correct them.
namespace kintrace::dialog_texts {

inline constexpr std::string_view kCaption = "Gene Regulatory Network Reverse Engineering";

// Capitals and the trailing blank (sic).
inline constexpr std::string_view kDataFileReady = "Status: Multiple Microarray Datasets are ready ";
// "Data" and the trailing blank (sic).
inline constexpr std::string_view kNoDataFile = "Please choose the Data file! ";
// Trailing blank (sic).
inline constexpr std::string_view kRunStarted = "Inferring the gene regulatory network, please wait! ";
// Trailing blank (sic).
inline constexpr std::string_view kRunFinished = "The computation is finished! ";
// "in working directory" (sic).
inline constexpr std::string_view kCheckOutputFiles =
    "Please check the output files in working directory!";

// Run control beyond the start and the end of a run.
inline constexpr std::string_view kCheckOutputFilesIn = "Please check the output files in ";
inline constexpr std::string_view kCancelling = "Cancelling the run, please wait! ";
inline constexpr std::string_view kRunCancelled = "The run was cancelled! ";
inline constexpr std::string_view kCloseDuringRun =
    "A run is still working. Cancel it and close the window?";
inline constexpr std::string_view kCloseDuringRunCaption = "Kintrace";
inline constexpr std::string_view kChooseOutputFolder = "Choose the output folder";
// The close question once the run it asked about has ended meanwhile.
inline constexpr std::string_view kCloseAfterRunEnded =
    "The run has ended meanwhile; its results are in place. Close the window?";

// The question of the first run without an output folder: the proposed folder follows the start.
inline constexpr std::string_view kFirstFolderStart =
    "No output folder has been chosen yet. Write this run's results into ";
inline constexpr std::string_view kFirstFolderEnd = "?";
// The same question when the output folder is the home folder itself.
inline constexpr std::string_view kHomeFolderStart =
    "The output folder is your home folder itself. Write this run's results into ";
// The proposed folder could not be made.
inline constexpr std::string_view kCannotMakeFolder = "The output folder could not be made: ";

// Open results: the caption of its messages.
inline constexpr std::string_view kOpenResultsCaption = "Open results";

// The question before a run would replace results made from another data file, its two forms'
// starts (the folder follows), and what the window says when the user keeps the results.
inline constexpr std::string_view kReplaceOtherStart = "The folder ";
inline constexpr std::string_view kReplaceOtherMiddle = " holds the results of another data file, ";
inline constexpr std::string_view kReplaceOtherEnd = ". Replace them with this run's results?";
inline constexpr std::string_view kReplaceUnrecordedMiddle =
    " holds results whose data file is not recorded (an older run). Replace them with this "
    "run's results?";
inline constexpr std::string_view kRunNotStarted = "Nothing was run; the earlier results are kept. ";

// Tooltip of a parameter field holding invalid text, followed by the value in force.
inline constexpr std::string_view kInvalidFieldTooltip = "Not a number; the run uses ";

// Labels of the parameter echoes: one field's echo while it is typed, and the two thresholds in
// one line at Infer.
inline constexpr std::string_view kLambdaEcho = "Lambda: ";
inline constexpr std::string_view kLinkThresholdEcho = "Link threshold: ";
inline constexpr std::string_view kCoexpressionEcho = "Co-expression threshold: ";
inline constexpr std::string_view kCoexpressionEchoAfterLink = ", co-expression threshold: ";

// Tooltip of a field whose number is followed by text that is not read.
inline constexpr std::string_view kUnreadTextStart = "The text \"";
inline constexpr std::string_view kUnreadTextMiddle = "\" after the number is not read; the run uses ";

// "is not proper" (sic); "Lambda" here, "lambda" in the next (sic).
inline constexpr std::string_view kLambdaInvalid = "The input of Lambda is not proper!";
inline constexpr std::string_view kLambdaUpdating = "Updating the lambda!";
// "is not proper" (sic).
inline constexpr std::string_view kThresholdInvalid = "The input of threshold is not proper!";
inline constexpr std::string_view kThresholdUpdating = "Updating the threshold!";

// A chosen path must fit the 260-character path field with at least one blank after it.
inline constexpr std::string_view kPathTooLong =
    "The path of the Data file is longer than 259 characters! ";

inline constexpr std::string_view kErrorCaption = "Error";
inline constexpr std::string_view kNumericalWarningCaption = "Kintrace";

// The file-open dialog's type list; the first entry is selected.
inline constexpr std::string_view kAllFilesDescription = "All files (*.*)";
inline constexpr std::string_view kAllFilesPattern = "*.*";
// "(.dat)" without the asterisk (sic).
inline constexpr std::string_view kDataFilesDescription = "Multiple Gene Expression Data Files (.dat)";
inline constexpr std::string_view kDataFilesPattern = "*.dat";

// The About lines: title and version, a description in two lines.
inline constexpr std::string_view kAboutTitle = "Kintrace, version " KINTRACE_VERSION;
inline constexpr std::string_view kAboutDescription = "Infers one gene regulatory network from";
inline constexpr std::string_view kAboutDescriptionEnd = "several microarray time courses at once.";

}  // namespace kintrace::dialog_texts
