#include "app/main_dialog.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>

#include "app/control_ids.h"
#include "app/dialog_texts.h"
#include "app/link_list.h"
#include "app/processor_count.h"
#include "app/run_record_reader.h"
#include "app/path_checks.h"
#include "app/results_folder.h"
#include "app/table_import_preview.h"
#include "engine/data_file_guard.h"
#include "output/file_formats.h"
#include "output/renderers.h"

namespace kintrace {

namespace texts = dialog_texts;

std::string parameterText(double value) {
  const std::string rendered = renderFreeReal(value);
  const std::size_t first = rendered.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const std::size_t last = rendered.find_last_not_of(' ');
  return rendered.substr(first, last - first + 1);
}

// Text of blanks alone gives an empty view. The result points into the argument, whose characters
// must outlive it.
std::string_view withoutTrailingBlanks(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

std::string padFileName(std::string_view nameBuffer) {
  std::string field(nameBuffer.substr(0, std::min(nameBuffer.size(), kPathFieldLength)));
  // Without a NUL, find returns npos and the minimum keeps the full size. A buffer holding
  // "a.dat", a NUL and leftovers shrinks to 5 characters, which the next step pads to 260.
  field.resize(std::min(field.find('\0'), field.size()));
  field.resize(kPathFieldLength, ' ');
  return field;
}

MainDialog::MainDialog(WindowSystem& window)
    : window_(window), dataFilePath_(kPathFieldLength, ' ') {}

void MainDialog::showInitialFieldTexts() {
  window_.setControlText(kLambdaField, "0.0");
  window_.setControlText(kLinkThresholdField, "0.000001");
  window_.setControlText(kCoexpressionField, "0.3");
  showFieldPurposes();
}

void MainDialog::clearStatusLines() {
  window_.setControlText(kPathStatusLine, "");
  window_.setControlText(kLambdaStatusLine, "");
  window_.setControlText(kMainStatusLine, "");
}

void MainDialog::showInitialOutputFolder() {
  // The folder of the last run, while it is still a folder; none otherwise, so that the first run
  // asks instead of writing into whatever folder the program was started in (the home folder,
  // from a desktop menu).
  const std::optional<std::string> remembered = window_.rememberedOutputFolder();
  std::error_code error;
  if (remembered && !remembered->empty() && std::filesystem::is_directory(*remembered, error)) {
    window_.setControlText(kOutputFolderField, absolutePath(*remembered).string());
  } else {
    window_.setControlText(kOutputFolderField, "");
  }
  followFolderResults();
}

void MainDialog::followFolderResults() {
  if (lastResults_ || runInProgress_) return;
  const std::string field = window_.fieldText(kOutputFolderField);
  const bool found = !field.empty() && holdsRecordedResults(absolutePath(field));
  folderResults_ = found ? absolutePath(field).string() : std::string();
  window_.setControlEnabled(kResultsButton, found);
}

void MainDialog::onOpenResultsClicked() {
  if (runInProgress_) return;
  const std::string field = window_.fieldText(kOutputFolderField);
  const std::optional<std::string> chosen =
      window_.chooseFolder(field.empty() ? absolutePath(".").string() : absolutePath(field).string());
  if (chosen) openResultsFolder(*chosen);
}

bool MainDialog::openResultsFolder(const std::string& folder) {
  ResultsWindowContent content;
  std::string message;
  if (!loadResultsFolder(absolutePath(folder), content, message)) {
    window_.setControlText(kMainStatusLine, message);
    window_.showMessageBox(message, texts::kOpenResultsCaption);
    return false;
  }
  lastResults_ = std::move(content);
  folderResults_.clear();
  window_.setControlEnabled(kResultsButton, true);
  window_.showResults(*lastResults_);
  return true;
}

void MainDialog::onOpenClicked() {
  static constexpr std::array<FileFilter, 2> kFilters{{
      {texts::kAllFilesDescription, texts::kAllFilesPattern},
      {texts::kDataFilesDescription, texts::kDataFilesPattern},
  }};
  const std::optional<std::string> chosen = window_.chooseFileToOpen(kFilters);
  if (!chosen) return;
  onDataFileChosen(*chosen);
}

void MainDialog::onDataFileChosen(const std::string& path) {
  if (runInProgress_) return;
  // A table of time courses becomes a data file through the import dialog first.
  if (isTimeCourseTable(path)) {
    if (const std::optional<std::string> written = window_.importTables(path)) {
      onDataFileChosen(*written);
    }
    return;
  }
  // The field keeps at least one blank after the path, so a longer path could only be stored
  // cut short; it is refused instead and the previous choice stays.
  if (path.size() >= kPathFieldLength || path.find('\0') != std::string::npos) {
    window_.setControlText(kMainStatusLine, texts::kPathTooLong);
    return;
  }
  const std::string pathField = padFileName(path);
  clearStatusLines();
  window_.setControlText(kPathStatusLine, pathField);
  dataFilePath_ = pathField;
  // What the bar says about the previous run is no longer news.
  window_.clearRunProgress();
  const DataFileSummary summary = summarizeDataFile(path);
  if (!summary.usable) {
    window_.setControlText(kMainStatusLine, summary.text);
    return;
  }
  window_.setControlText(kMainStatusLine, texts::kDataFileReady);
  window_.setControlText(kLambdaStatusLine, summary.text);
  window_.rememberDataFile(path);
}

void MainDialog::onBrowseClicked() {
  if (runInProgress_) return;
  const std::optional<std::string> chosen = window_.chooseFolder(window_.fieldText(kOutputFolderField));
  if (!chosen) return;
  window_.setControlText(kOutputFolderField, *chosen);
  window_.rememberOutputFolder(absolutePath(*chosen).string());
  // A message about the previous folder no longer holds.
  window_.setControlText(kMainStatusLine, "");
  followFolderResults();
}

void MainDialog::onCancelClicked() {
  if (!runInProgress_) return;
  window_.setControlText(kMainStatusLine, texts::kCancelling);
  window_.cancelInference();
}

void MainDialog::onCloseRequested() {
  if (!runInProgress_) {
    onExitClicked();
    return;
  }
  closeQuestionOpen_ = true;
  const bool yes = window_.askYesNo(texts::kCloseDuringRun, texts::kCloseDuringRunCaption);
  closeQuestionOpen_ = false;
  if (!yes) return;
  // The run may have ended while the question was open: its results are then in place and
  // closing is a plain close. Only a run still working is cancelled and waited for.
  if (!runInProgress_) {
    onExitClicked();
    return;
  }
  closeAfterRun_ = true;
  onCancelClicked();
}

void MainDialog::onResultsClicked() {
  if (lastResults_) {
    window_.showResults(*lastResults_);
  } else if (!folderResults_.empty()) {
    openResultsFolder(folderResults_);
  }
}

void MainDialog::onAboutClicked() {
  window_.setControlText(kMainStatusLine, texts::kAboutTitle);
  window_.setControlText(kLambdaStatusLine, texts::kAboutDescription);
  window_.setControlText(kPathStatusLine, texts::kAboutDescriptionEnd);
}

void MainDialog::onInferClicked() {
  if (runInProgress_) return;
  clearStatusLines();
  onParameterFieldChanged(kLambdaField);
  onParameterFieldChanged(kLinkThresholdField);
  onParameterFieldChanged(kCoexpressionField);

  // Both thresholds share line 1007, so they are echoed together, each with its label.
  window_.setControlText(kLambdaStatusLine, lambdaEchoText(parameters_));
  window_.setControlText(kPathStatusLine, thresholdsEchoText(parameters_));

  if (dataFilePath_.find_first_not_of(' ') == std::string::npos) {
    window_.setControlText(kMainStatusLine, texts::kNoDataFile);
    return;
  }
  const std::filesystem::path dataFile =
      absolutePath(std::string(withoutTrailingBlanks(dataFilePath_)));
  const std::optional<std::filesystem::path> folder = folderForRun(dataFile);
  if (!folder) return;
  window_.setControlText(kMainStatusLine, texts::kRunStarted);
  runInProgress_ = true;
  runParameters_ = parameters_;
  runOutputFolder_ = folder->string();
  runDataFile_ = dataFile.string();
  // The earlier results stay at hand in case this run does not finish.
  earlierResults_ = std::move(lastResults_);
  lastResults_.reset();
  folderResults_.clear();
  window_.setControlEnabled(kResultsButton, false);
  const RunChoices choices{
      .threadCount = runThreadCount(),
      .solver = parseSolverChoice(window_.fieldText(kSolverField)).value_or(SolverChoice::automatic),
      .leaveOneOutStability = window_.isControlChecked(kStabilityBox)};
  window_.startInference(std::string(withoutTrailingBlanks(dataFilePath_)), parameters_,
                         runOutputFolder_, choices);
}

int MainDialog::runThreadCount() {
  const int usable = usableProcessorCount();
  const std::string text = window_.fieldText(kThreadsField);
  int wanted = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), wanted);
  if (error != std::errc() || end != text.data() + text.size() || wanted <= 0) return usable;
  return std::min(wanted, usable);
}

std::optional<std::filesystem::path> MainDialog::askFirstOutputFolder(
    const std::filesystem::path& dataFile, std::string_view questionStart) {
  const std::filesystem::path proposed =
      proposedOutputFolder(dataFile, std::filesystem::path(window_.documentsFolder()));
  const std::optional<std::string> answer = window_.askOutputFolder(
      std::string(questionStart) + proposed.string() + std::string(texts::kFirstFolderEnd),
      proposed.string());
  if (!answer) {
    window_.setControlText(kMainStatusLine, texts::kRunNotStarted);
    return std::nullopt;
  }
  std::error_code error;
  std::filesystem::create_directories(*answer, error);
  if (error) {
    window_.setControlText(kMainStatusLine, std::string(texts::kCannotMakeFolder) + *answer + ": " +
                                                error.message());
    return std::nullopt;
  }
  window_.setControlText(kOutputFolderField, absolutePath(*answer).string());
  return absolutePath(*answer);
}

std::optional<std::filesystem::path> MainDialog::folderForRun(
    const std::filesystem::path& dataFile) {
  // Each pass looks at the folder in the field; "Choose another folder" puts a new one there and
  // goes round again. The loop ends with a folder to run in or with the reason shown.
  const std::string field = window_.fieldText(kOutputFolderField);
  if (field.empty() && !askFirstOutputFolder(dataFile, texts::kFirstFolderStart)) {
    return std::nullopt;
  }
  // The home folder itself (an older version kept it from a run started there) is asked about
  // once in a session; an answer that keeps it is then taken as chosen.
  std::error_code error;
  if (!field.empty() && !homeConfirmed_ &&
      std::filesystem::equivalent(absolutePath(field), absolutePath(window_.homeFolder()), error)) {
    if (!askFirstOutputFolder(dataFile, texts::kHomeFolderStart)) return std::nullopt;
    homeConfirmed_ = true;
  }
  for (;;) {
    const std::filesystem::path folder = absolutePath(window_.fieldText(kOutputFolderField));
    if (const std::optional<std::string> problem = outputFolderProblem(folder)) {
      window_.setControlText(kMainStatusLine, *problem);
      return std::nullopt;
    }
    window_.rememberOutputFolder(folder.string());
    if (window_.isControlChecked(kSubfolderPerRunBox)) {
      const std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      std::string problem;
      std::optional<std::filesystem::path> subfolder =
          createRunSubfolder(folder, dataFile, local, problem);
      if (!subfolder) window_.setControlText(kMainStatusLine, problem);
      return subfolder;
    }
    // A data file that the run would write over is refused before any question about results.
    if (const Status clash = checkDataFileOutsideResults(dataFile, folder); !clash.ok()) {
      window_.setControlText(kMainStatusLine, clash.message());
      window_.showMessageBox(clash.message(), texts::kErrorCaption);
      return std::nullopt;
    }
    FolderResultsCheck found = resultsInFolder(folder, dataFile);
    // Results without a record that this window made know their data file all the same.
    if (found.kind == FolderResults::UnrecordedDataFile && folder.string() == lastRunFolder_) {
      found = dataFile.string() == lastRunDataFile_
                  ? FolderResultsCheck{FolderResults::SameDataFile, {}}
                  : FolderResultsCheck{FolderResults::OtherDataFile, lastRunDataFile_};
    }
    std::string question;
    if (found.kind == FolderResults::OtherDataFile) {
      question = std::string(texts::kReplaceOtherStart) + folder.string() +
                 std::string(texts::kReplaceOtherMiddle) + found.recordedDataFile +
                 std::string(texts::kReplaceOtherEnd);
    } else if (found.kind == FolderResults::UnrecordedDataFile) {
      question = std::string(texts::kReplaceOtherStart) + folder.string() +
                 std::string(texts::kReplaceUnrecordedMiddle);
    }
    if (question.empty()) return folder;
    switch (window_.askReplaceResults(question)) {
      case ReplaceAnswer::Replace:
        return folder;
      case ReplaceAnswer::ChooseAnotherFolder: {
        const std::optional<std::string> chosen = window_.chooseFolder(folder.string());
        if (!chosen) {
          window_.setControlText(kMainStatusLine, texts::kRunNotStarted);
          return std::nullopt;
        }
        window_.setControlText(kOutputFolderField, *chosen);
        break;
      }
      case ReplaceAnswer::Cancel:
        window_.setControlText(kMainStatusLine, texts::kRunNotStarted);
        return std::nullopt;
    }
  }
}

void MainDialog::onInferenceFinished(const RunOutcome& outcome, const RunResults& results) {
  runInProgress_ = false;
  // A close question still open no longer asks about a working run.
  if (closeQuestionOpen_) window_.updateOpenQuestion(texts::kCloseAfterRunEnded);
  // A stopped or failed stability stage leaves the run's own results in place: they are shown
  // like those of a finished run, with what is missing said in the status line.
  if (outcome.ok() || outcome.resultsWritten) {
    window_.setControlText(kMainStatusLine, texts::kRunFinished);
    // The fixed text while the results go to the working directory; the folder's path otherwise.
    const bool workingDirectory = runOutputFolder_ == absolutePath(".").string();
    window_.setControlText(kLambdaStatusLine,
                           workingDirectory ? std::string(texts::kCheckOutputFiles)
                                            : std::string(texts::kCheckOutputFilesIn) +
                                                  runOutputFolder_);
    // Programmes the tableau solver did not settle are worth a word; a run without any keeps the
    // line empty as before.
    const RunSummary& summary = outcome.summary;
    window_.setControlText(kPathStatusLine, summary.resolvedProgrammes == 0
                                                ? std::string()
                                                : resolvedProgrammesText(summary));
    const std::string dataFile = absolutePath(std::string(withoutTrailingBlanks(dataFilePath_))).string();
    RunSummaryFigures figures =
        figuresOfRun(dataFile, runParameters_, summary, runOutputFolder_);
    figures.inputNames = inputNamesOf(results);
    lastResults_ = ResultsWindowContent{
        .title = resultsWindowTitle(dataFile),
        .summary = summaryRows(figures, tallyLinks(results, runParameters_.linkStrengthThreshold)),
        .outputFolder = runOutputFolder_,
        .linkThreshold = runParameters_.linkStrengthThreshold,
        .results = results};
    // Leave-one-out stability, when the run made it, comes from the file it wrote; a run asked
    // for it that could not make it (fewer than three time courses) says why.
    if (summary.leaveOneOutRuns > 0) {
      std::string problem;
      if (!readLeaveOneOutStability(runOutputFolder_, lastResults_->results, problem)) {
        window_.setControlText(kPathStatusLine, problem);
      }
    } else if (!summary.stabilityNote.empty()) {
      window_.setControlText(kPathStatusLine, summary.stabilityNote);
      if (!outcome.ok() && outcome.status.kind() != StatusKind::Cancelled && !closeAfterRun_) {
        window_.showMessageBox(summary.stabilityNote, texts::kErrorCaption);
      }
    }
    window_.setControlEnabled(kResultsButton, true);
    earlierResults_.reset();
    lastRunFolder_ = runOutputFolder_;
    lastRunDataFile_ = runDataFile_;
    if (!closeAfterRun_) window_.showResults(*lastResults_);
  } else if (outcome.status.kind() == StatusKind::Cancelled) {
    window_.setControlText(kMainStatusLine, texts::kRunCancelled);
  } else if (!closeAfterRun_) {
    // A failed run leaves the window usable: the error stays in the main status line after the
    // box is closed, and the next Infer starts afresh.
    window_.setControlText(kMainStatusLine, outcome.status.message());
    window_.showMessageBox(outcome.status.message(), texts::kErrorCaption);
  }
  if (!outcome.ok() && !outcome.resultsWritten) restoreEarlierResults();
  if (closeAfterRun_) {
    closeAfterRun_ = false;
    onExitClicked();
  }
}

void MainDialog::restoreEarlierResults() {
  // A run that did not finish leaves the earlier result files as they were; Results shows them
  // again while they are still in their folder.
  std::optional<ResultsWindowContent> earlier = std::move(earlierResults_);
  earlierResults_.reset();
  if (!earlier) {
    followFolderResults();
    return;
  }
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::path(earlier->outputFolder) / networkMatrixFileName,
                               error)) {
    return;
  }
  lastResults_ = std::move(earlier);
  window_.setControlEnabled(kResultsButton, true);
}

void MainDialog::onExitClicked() { window_.destroyWindow(); }

void MainDialog::onWindowDestroyed() { window_.postQuit(0); }

// Margins are three quarters of a caption button. With caption buttons of 36 x 22, a border of 1,
// Open at 75 x 23 and a client area of 516 x 275, cx is 27 and cy is 16. The buttons then stand at
// x = 516 - 1 - 27 - 75 = 413, with Open at y = 16, About at 55 and Exit at 236.
void MainDialog::onWindowSized() {
  const FrameMetrics metrics = window_.frameMetrics();
  // Multiplying before dividing loses less to truncation: a height of 22 gives 66 / 4 = 16, while
  // 22 / 4 * 3 would give 15.
  const int cx = (3 * metrics.captionButtonWidth) / 4;
  const int cy = (3 * metrics.captionButtonHeight) / 4;
  const int bx = metrics.borderWidth;
  const PixelSize client = window_.clientSize();
  const PixelRect open = window_.controlScreenRect(kOpenButton);
  // Open's size serves for all three buttons, which have equal sizes in the template.
  const int bw = open.width;
  const int bh = open.height;

  const int x = client.width - bx - cx - bw;
  window_.moveControl(kOpenButton, {x, cy, bw, bh});
  window_.moveControl(kAboutButton, {x, 2 * cy + bh, bw, bh});
  window_.moveControl(kExitButton, {x, client.height - cy - bh, bw, bh});

  // The status line keeps its horizontal place in the client area and sits at the bottom.
  const PixelRect status = window_.controlScreenRect(kPathStatusLine);
  // controlScreenRect answers in screen coordinates but moveControl expects client ones, so the
  // client origin is subtracted: a left edge at 113 with the origin at 100 becomes 13. Without
  // this the line would shift with the window's place on the screen.
  const PixelPoint origin = window_.clientOriginOnScreen();
  window_.moveControl(kPathStatusLine, {status.left - origin.x, client.height - cy - status.height,
                                        status.width, status.height});
}

}  // namespace kintrace
