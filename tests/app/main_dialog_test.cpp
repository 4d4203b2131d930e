#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/control_ids.h"
#include "app/main_dialog.h"
#include "app/path_checks.h"
#include "app/processor_count.h"
#include "engine/run_inference.h"
#include "fake_window_system.h"
#include "recording_observer.h"
#include "test_support/scratch_folder.h"

namespace kintrace {
namespace {

using testing::FakeWindowSystem;

// The blanks at the end of these texts belong to them, because the tests compare whole strings.
const std::string kReady = "Status: Multiple Microarray Datasets are ready ";
const std::string kNoFile = "Please choose the Data file! ";
const std::string kRunning = "Inferring the gene regulatory network, please wait! ";
const std::string kFinished = "The computation is finished! ";
const std::string kCheckFiles = "Please check the output files in working directory!";
const std::string kExample = KINTRACE_SOURCE_DIR "/examples/two_time_courses.dat";

// A dialog on a fake window whose fields hold their start texts.
class MainDialogTest : public ::testing::Test {
 protected:
  MainDialogTest() {
    window.dialog = &dialog;
    dialog.showInitialFieldTexts();
    // The working directory, as if chosen: the first-run folder question has tests of its own.
    window.texts[kOutputFolderField] = absolutePath(".").string();
  }

  // The answer is queued first because the click takes it at once; with an empty queue the chooser
  // counts as cancelled.
  void openFile(const std::string& path) {
    window.chooserAnswers.push_back(path);
    dialog.onOpenClicked();
  }

  // Stands before dialog because members are built in declaration order and dialog is constructed
  // from the window.
  FakeWindowSystem window;
  MainDialog dialog{window};
};

// Gives a path the dialog's stored form, 260 characters filled up with blanks: "abc" gets 257 of
// them. The path must not exceed 260 characters, as the unsigned subtraction would wrap round.
std::string padded(const std::string& path) { return path + std::string(260 - path.size(), ' '); }

TEST_F(MainDialogTest, StartsWithDefaultsAndNoFileWithoutAnyStatusText) {
  EXPECT_EQ(dialog.parameters().lambda, 0.0);
  EXPECT_EQ(dialog.parameters().linkStrengthThreshold, 0.000001);
  EXPECT_EQ(dialog.parameters().coexpressionThreshold, 0.3);
  EXPECT_EQ(dialog.dataFilePath(), std::string(260, ' '));
  EXPECT_EQ(window.text(kLambdaField), "0.0");
  EXPECT_EQ(window.text(kLinkThresholdField), "0.000001");
  EXPECT_EQ(window.text(kCoexpressionField), "0.3");
  // Looks for an entry instead of comparing with "", so that a line written with an empty text
  // would also fail.
  for (int line : {kMainStatusLine, kLambdaStatusLine, kPathStatusLine}) {
    EXPECT_EQ(window.texts.count(line), 0u) << line;
  }
}

TEST_F(MainDialogTest, InferWithoutFileEchoesTheFieldsThenAsksForAFile) {
  dialog.onInferClicked();
  EXPECT_EQ(window.text(kMainStatusLine), kNoFile);
  // Both thresholds share line 1007, so they are echoed together, each with its label.
  EXPECT_EQ(window.text(kLambdaStatusLine), "Lambda: 0");
  EXPECT_EQ(window.text(kPathStatusLine), "Link threshold: 1e-06, co-expression threshold: 0.3");
  EXPECT_TRUE(window.runs.empty());
}

TEST_F(MainDialogTest, OpenShowsThePathAndTheReadyMessage) {
  window.texts[kLambdaStatusLine] = "old echo";
  openFile(kExample);
  EXPECT_EQ(dialog.dataFilePath(), padded(kExample));
  EXPECT_EQ(window.text(kPathStatusLine), padded(kExample));
  EXPECT_EQ(window.text(kMainStatusLine), kReady);
  // The example declares 2 time courses of 3 genes and 7 experiments in all.
  EXPECT_EQ(window.text(kLambdaStatusLine), "2 time courses, 3 genes, 7 points");
  // The bar no longer tells how the previous run ended.
  EXPECT_EQ(window.progressClears, 1);
  ASSERT_EQ(window.chooserFilters.size(), 1u);
  const auto& filters = window.chooserFilters[0];
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].description, "All files (*.*)");
  EXPECT_EQ(filters[0].pattern, "*.*");
  EXPECT_EQ(filters[1].description, "Multiple Gene Expression Data Files (.dat)");
  EXPECT_EQ(filters[1].pattern, "*.dat");
}

TEST_F(MainDialogTest, CancelledOpenChangesNothing) {
  dialog.onOpenClicked();  // no answer queued: the user cancels
  EXPECT_EQ(dialog.dataFilePath(), std::string(260, ' '));
  EXPECT_EQ(window.textWrites.size(), 3u);  // only the three start texts of the fields

  openFile("/data/a.dat");
  // Comparing the number of writes also catches a cancel that writes the same texts again, which a
  // comparison of the texts would miss.
  const auto writesBefore = window.textWrites.size();
  window.chooserAnswers.push_back(std::nullopt);
  dialog.onOpenClicked();
  EXPECT_EQ(dialog.dataFilePath(), padded("/data/a.dat"));
  EXPECT_EQ(window.textWrites.size(), writesBefore);
}

// The slash and 258 letters make 259 characters, the longest path accepted; the last place of the
// field, index 259, stays blank.
TEST_F(MainDialogTest, PathOf259CharactersIsStoredWhole) {
  const std::string path = "/" + std::string(258, 'p');
  openFile(path);
  EXPECT_EQ(dialog.dataFilePath().substr(0, 259), path);
  EXPECT_EQ(dialog.dataFilePath().size(), 260u);
  EXPECT_EQ(dialog.dataFilePath()[259], ' ');
}

TEST_F(MainDialogTest, PathTooLongForTheFieldIsRefusedAndTheOldChoiceStays) {
  openFile("/data/a.dat");
  // One slash and 259 letters make 260 characters, one more than the limit.
  openFile("/" + std::string(259, 'p'));
  EXPECT_EQ(dialog.dataFilePath(), padded("/data/a.dat"));
  EXPECT_EQ(window.text(kMainStatusLine),
            "The path of the Data file is longer than 259 characters! ");
}

TEST_F(MainDialogTest, AboutHidesThePathButInferStillUsesTheChosenFile) {
  openFile("/data/two.dat");
  dialog.onAboutClicked();
  EXPECT_EQ(window.text(kMainStatusLine), "Kintrace, version 0.2.0");  // the project version
  EXPECT_NE(window.text(kLambdaStatusLine), "");
  EXPECT_NE(window.text(kPathStatusLine), "");
  EXPECT_NE(window.text(kPathStatusLine), padded("/data/two.dat"));

  dialog.onInferClicked();
  ASSERT_EQ(window.runs.size(), 1u);
  EXPECT_EQ(window.runs[0].dataFilePath, "/data/two.dat");  // the field's blanks stripped
}

TEST_F(MainDialogTest, InferRunsWithTheFieldValuesAndShowsTheClosingTexts) {
  openFile("/data/two.dat");
  // The texts are placed without reporting a change, so the values can reach the run only if Infer
  // reads the fields itself.
  window.fieldTexts[kLambdaField] = "0.5";
  window.fieldTexts[kLinkThresholdField] = "1e-3";
  window.fieldTexts[kCoexpressionField] = "0.2";
  dialog.onInferClicked();

  ASSERT_EQ(window.runs.size(), 1u);
  // The run finishes within the click, and by now the closing text has replaced this one. The fake
  // therefore keeps the main status line as it was when the run started.
  EXPECT_EQ(window.runs[0].mainStatusAtStart, kRunning);
  EXPECT_EQ(window.runs[0].parameters.lambda, 0.5);
  EXPECT_EQ(window.runs[0].parameters.linkStrengthThreshold, 0.001);
  EXPECT_EQ(window.runs[0].parameters.coexpressionThreshold, 0.2);
  EXPECT_EQ(window.text(kMainStatusLine), kFinished);
  EXPECT_EQ(window.text(kLambdaStatusLine), kCheckFiles);
  EXPECT_EQ(window.text(kPathStatusLine), "");
  EXPECT_TRUE(window.messageBoxes.empty());
}

TEST_F(MainDialogTest, InvalidLambdaRunsWithTheLastValidValue) {
  openFile("/data/two.dat");
  window.fieldTexts[kLambdaField] = "0.5";
  dialog.onParameterFieldChanged(kLambdaField);
  window.fieldTexts[kLambdaField] = "abc";
  window.finishRunsWith.reset();  // keep the run working to see the texts it started with
  dialog.onInferClicked();

  ASSERT_EQ(window.runs.size(), 1u);
  EXPECT_EQ(window.runs[0].parameters.lambda, 0.5);
  EXPECT_EQ(window.text(kLambdaStatusLine), "Lambda: 0.5");
  EXPECT_EQ(window.text(kMainStatusLine), kRunning);
}

// While a run works, a further click on Infer is ignored. The outcome handed over by the test ends
// that state, and a default RunOutcome counts as success.
TEST_F(MainDialogTest, ClicksDuringARunStartNoSecondRun) {
  openFile("/data/two.dat");
  window.finishRunsWith.reset();
  dialog.onInferClicked();
  EXPECT_TRUE(dialog.runInProgress());
  dialog.onInferClicked();
  EXPECT_EQ(window.runs.size(), 1u);

  dialog.onInferenceFinished(RunOutcome{});
  EXPECT_FALSE(dialog.runInProgress());
  EXPECT_EQ(window.text(kMainStatusLine), kFinished);
}

TEST_F(MainDialogTest, FailedRunShowsTheErrorAndTheWindowStaysUsable) {
  // The click below starts a run although no test creates this file: a header that cannot be read
  // does not block Infer, and the failure arrives with the outcome.
  openFile("/data/bad.dat");
  RunOutcome failed;
  failed.status =
      Status::badDataFile("/data/bad.dat, line 4: expected the number of genes, found \"x\"");
  window.finishRunsWith = failed;
  dialog.onInferClicked();

  EXPECT_EQ(window.text(kMainStatusLine), failed.status.message());
  ASSERT_EQ(window.messageBoxes.size(), 1u);
  EXPECT_EQ(window.messageBoxes[0].text, failed.status.message());
  EXPECT_EQ(window.messageBoxes[0].caption, "Error");
  // A failed run must not send the user to output files.
  EXPECT_NE(window.text(kLambdaStatusLine), kCheckFiles);
  EXPECT_FALSE(dialog.runInProgress());

  // A second run with a good outcome shows that the failure left no state behind that blocks
  // Infer.
  window.finishRunsWith = RunOutcome{};
  dialog.onInferClicked();
  EXPECT_EQ(window.runs.size(), 2u);
  EXPECT_EQ(window.text(kMainStatusLine), kFinished);
}

using kintrace::testing::ScratchFolder;

// Builds the outcome of a run that stopped on request. The tests deliver it by hand, since the run
// they cancel is one that does not end by itself.
RunOutcome cancelledOutcome() {
  RunOutcome outcome;
  outcome.status = Status::cancelled();
  return outcome;
}


// A chosen file's header is read at once: a usable file is described and remembered, any other
// shows why it cannot be used and stays chosen.
TEST_F(MainDialogTest, ChosenFileIsReadUpToItsHeader) {
  ScratchFolder folder;
  struct Case {
    const char* name;
    std::string path;
    bool usable;
    std::string countsLine;  // status line 1011 for a usable file
  };
  const Case cases[] = {
      {"Example", kExample, true, "2 time courses, 3 genes, 7 points"},
      {"Missing", (folder.path() / "missing.dat").string(), false, ""},
      {"CountNotANumber",
       folder.write("bad.dat", "Expression data\nnot a count\n").string(), false, ""},
      {"GeneNamesCut",
       folder.write("cut.dat", "title\n3\ngenes\n5\nexperiments\n9\ninputs\n0\nnames\ng1\n")
           .string(),
       false, ""},
      // Neither is opened for reading: a FIFO would hold the window until a writer came.
      {"Fifo", (folder.path() / "fifo.dat").string(), false, ""},
      {"Device", "/dev/zero", false, ""},
  };
  ASSERT_EQ(::mkfifo((folder.path() / "fifo.dat").c_str(), 0600), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.rememberedFiles.clear();
    dialog.onDataFileChosen(c.path);
    EXPECT_EQ(dialog.dataFilePath(), padded(c.path));
    EXPECT_EQ(window.text(kPathStatusLine), padded(c.path));
    if (c.usable) {
      EXPECT_EQ(window.text(kMainStatusLine), kReady);
      EXPECT_EQ(window.text(kLambdaStatusLine), c.countsLine);
      EXPECT_EQ(window.rememberedFiles, std::vector<std::string>{c.path});
    } else {
      // The reader's message names the file.
      EXPECT_NE(window.text(kMainStatusLine).find(std::filesystem::path(c.path).filename().string()),
                std::string::npos)
          << window.text(kMainStatusLine);
      EXPECT_EQ(window.text(kLambdaStatusLine), "");
      EXPECT_TRUE(window.rememberedFiles.empty());
    }
  }
}

TEST_F(MainDialogTest, OutputFolderIsCheckedBeforeTheRunAndPassedAbsolute) {
  ScratchFolder folder;
  const std::filesystem::path plainFile = folder.write("plain", "x");
  std::filesystem::create_directories(folder.path() / "out");
  const std::string absoluteOut = (folder.path() / "out").lexically_normal().string();
  struct Case {
    const char* name;
    std::string field;
    std::string runsInto;  // empty: refused, with the absolute path in the message
  };
  const Case cases[] = {
      {"Writable", absoluteOut, absoluteOut},
      {"TrailingSeparator", absoluteOut + "/", absoluteOut},
      {"Missing", (folder.path() / "absent").string(), ""},
      // Not even root can create a file under a regular file.
      {"UnderARegularFile", (plainFile / "sub").string(), ""},
      {"RegularFile", plainFile.string(), ""},
  };
  openFile(kExample);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.runs.clear();
    window.fieldTexts[kOutputFolderField] = c.field;
    dialog.onInferClicked();
    if (c.runsInto.empty()) {
      EXPECT_TRUE(window.runs.empty());
      const std::string message = window.text(kMainStatusLine);
      EXPECT_EQ(message.rfind("The output folder " + c.field + " ", 0), 0u) << message;
    } else {
      ASSERT_EQ(window.runs.size(), 1u);
      EXPECT_EQ(window.runs[0].outputFolder, c.runsInto);
    }
  }
  // A relative folder is taken against the working directory.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  window.runs.clear();
  window.fieldTexts[kOutputFolderField] = "out";
  dialog.onInferClicked();
  std::filesystem::current_path(previous);
  ASSERT_EQ(window.runs.size(), 1u);
  EXPECT_EQ(window.runs[0].outputFolder, absoluteOut);
  EXPECT_EQ(window.text(kLambdaStatusLine), "Please check the output files in " + absoluteOut);
}

TEST_F(MainDialogTest, BrowsePutsTheChosenFolderIntoTheField) {
  window.texts[kOutputFolderField] = "/start";
  const std::string stale = "The output folder /start does not exist or is not a folder!";
  window.texts[kMainStatusLine] = stale;
  window.folderAnswers.push_back(std::nullopt);
  dialog.onBrowseClicked();
  EXPECT_EQ(window.text(kOutputFolderField), "/start");
  EXPECT_EQ(window.text(kMainStatusLine), stale);  // nothing chosen, nothing changes
  window.folderAnswers.push_back("/chosen/folder");
  dialog.onBrowseClicked();
  EXPECT_EQ(window.text(kOutputFolderField), "/chosen/folder");
  EXPECT_EQ(window.text(kMainStatusLine), "");  // the message about the old folder is gone
  EXPECT_EQ(window.folderDialogStarts, (std::vector<std::string>{"/start", "/start"}));
  EXPECT_EQ(window.keptOutputFolder, "/chosen/folder");
}

// Writes `bytes` to `name` (which may hold folders) in `folder`.
void place(const ScratchFolder& folder, const std::string& name, const std::string& bytes) {
  std::filesystem::create_directories((folder.path() / name).parent_path());
  folder.write(name, bytes);
}

// A run record naming `dataFile`, as a run leaves it in its folder.
void writeRunRecord(ScratchFolder& folder, const std::string& sub, const std::string& dataFile) {
  place(folder, sub + "/run.json", "{\"kintrace_version\": \"0.2.0\", \"data_file\": {\"path\": \"" +
                                      dataFile + "\", \"size\": 1}, \"iterations\": 3}\n");
}

TEST(ResultsInFolder, TellsWhoseResultsAFolderHolds) {
  ScratchFolder folder;
  const std::string data = (folder.path() / "a.dat").string();
  const std::string other = (folder.path() / "b.dat").string();
  std::filesystem::create_directories(folder.path() / "empty");
  place(folder, "unrecorded/GRN.tsv", "x");
  writeRunRecord(folder, "same", data);
  writeRunRecord(folder, "other", other);
  place(folder, "other/GRN.dat", "x");
  place(folder, "broken/run.json", "{not json");
  place(folder, "broken/CC.dat", "x");
  place(folder, "nopath/run.json", "{\"data_file\": {\"size\": 3}}");
  writeRunRecord(folder, "dotted", (folder.path() / "x" / ".." / "a.dat").string());
  const std::pair<const char*, FolderResults> cases[] = {
      {"empty", FolderResults::None},
      {"unrecorded", FolderResults::UnrecordedDataFile},
      {"same", FolderResults::SameDataFile},
      {"other", FolderResults::OtherDataFile},
      {"broken", FolderResults::UnrecordedDataFile},
      {"nopath", FolderResults::None},  // a record without a data file and no result files
      {"dotted", FolderResults::SameDataFile},
  };
  for (const auto& [sub, kind] : cases) {
    const FolderResultsCheck check = resultsInFolder(folder.path() / sub, data);
    EXPECT_EQ(check.kind, kind) << sub;
    if (kind == FolderResults::OtherDataFile) {
      EXPECT_EQ(check.recordedDataFile, other);
    }
  }
}

TEST(RunSubfolderName, IsTheDataFileStemAndTheLocalTime) {
  std::tm time{};
  time.tm_year = 2027 - 1900;
  time.tm_mon = 0;
  time.tm_mday = 2;
  time.tm_hour = 9;
  time.tm_min = 5;
  time.tm_sec = 7;
  EXPECT_EQ(runSubfolderName("/data/IRMA.dat", time), "IRMA-20270102-090507");
  EXPECT_EQ(runSubfolderName("/data/DREAM4.size10.dat", time), "DREAM4.size10-20270102-090507");
  EXPECT_EQ(runSubfolderName("/data/noext", time), "noext-20270102-090507");
}

// Before a run would replace another data file's results the window asks; each answer does what
// it says.
TEST_F(MainDialogTest, ReplaceQuestionAnswersDoWhatTheySay) {
  ScratchFolder folder;
  const std::string out = (folder.path() / "out").string();
  const std::string elsewhere = (folder.path() / "elsewhere").string();
  writeRunRecord(folder, "out", "/data/IRMA.dat");
  std::filesystem::create_directories(elsewhere);
  openFile(kExample);
  window.fieldTexts[kOutputFolderField] = out;

  window.replaceAnswers = {ReplaceAnswer::Cancel};
  dialog.onInferClicked();
  EXPECT_TRUE(window.runs.empty());
  ASSERT_EQ(window.replaceQuestions.size(), 1u);
  EXPECT_EQ(window.replaceQuestions[0], "The folder " + out +
                                            " holds the results of another data file, "
                                            "/data/IRMA.dat. Replace them with this run's results?");
  EXPECT_EQ(window.text(kMainStatusLine), "Nothing was run; the earlier results are kept. ");

  window.replaceAnswers = {ReplaceAnswer::ChooseAnotherFolder};
  window.folderAnswers = {elsewhere};
  dialog.onInferClicked();
  ASSERT_EQ(window.runs.size(), 1u);
  EXPECT_EQ(window.runs[0].outputFolder, elsewhere);
  EXPECT_EQ(window.folderDialogStarts.back(), out);
  EXPECT_EQ(window.text(kOutputFolderField), elsewhere);
  EXPECT_EQ(window.replaceQuestions.size(), 2u);  // the empty folder draws no question

  // Choosing another folder and then cancelling the folder dialog runs nothing.
  window.fieldTexts.erase(kOutputFolderField);
  window.texts[kOutputFolderField] = out;
  window.replaceAnswers = {ReplaceAnswer::ChooseAnotherFolder};
  window.folderAnswers = {std::nullopt};
  dialog.onInferClicked();
  EXPECT_EQ(window.runs.size(), 1u);

  window.replaceAnswers = {ReplaceAnswer::Replace};
  dialog.onInferClicked();
  ASSERT_EQ(window.runs.size(), 2u);
  EXPECT_EQ(window.runs[1].outputFolder, out);
  EXPECT_EQ(window.keptOutputFolder, out);
}

// A data file that is one of the files a run into the folder writes (here its GRN.dat, beside a
// record of another data file) is refused with the engine's reason before any replace question,
// which would call the data file "results".
TEST_F(MainDialogTest, ADataFileThatTheRunWouldWriteOverIsRefusedBeforeAnyQuestion) {
  ScratchFolder folder;
  const std::filesystem::path out = folder.path() / "out";
  writeRunRecord(folder, "out", "/data/IRMA.dat");
  const std::filesystem::path data = out / "GRN.dat";
  std::filesystem::copy_file(kExample, data);
  openFile(data.string());
  window.fieldTexts[kOutputFolderField] = out.string();
  window.replaceAnswers = {ReplaceAnswer::Replace};
  dialog.onInferClicked();
  EXPECT_TRUE(window.runs.empty());
  EXPECT_TRUE(window.replaceQuestions.empty());
  const std::string expected = "cannot run on the data file " + data.string() + ": it is " +
                               data.string() + ", a file that a run into " + out.string() +
                               " writes over or removes";
  EXPECT_EQ(window.text(kMainStatusLine).rfind(expected, 0), 0u) << window.text(kMainStatusLine);
  ASSERT_EQ(window.messageBoxes.size(), 1u);
  EXPECT_EQ(window.messageBoxes[0].text, window.text(kMainStatusLine));
}

TEST_F(MainDialogTest, ResultsWithoutARecordAskOnceThenThisWindowsOwnRunsDoNot) {
  ScratchFolder folder;
  const std::string out = (folder.path() / "out").string();
  place(folder, "out/GRN.dat", "older run");
  openFile(kExample);
  window.fieldTexts[kOutputFolderField] = out;
  dialog.onInferClicked();
  ASSERT_EQ(window.replaceQuestions.size(), 1u);
  EXPECT_NE(window.replaceQuestions[0].find("not recorded"), std::string::npos);
  ASSERT_EQ(window.runs.size(), 1u);  // answered Replace
  dialog.onInferClicked();            // the window's own results from the same file
  EXPECT_EQ(window.replaceQuestions.size(), 1u);
  EXPECT_EQ(window.runs.size(), 2u);
  // Another data file into the same folder: the window knows whose results they are.
  std::filesystem::copy_file(kExample, folder.path() / "copy.dat");
  dialog.onDataFileChosen((folder.path() / "copy.dat").string());
  window.replaceAnswers = {ReplaceAnswer::Cancel};
  dialog.onInferClicked();
  ASSERT_EQ(window.replaceQuestions.size(), 2u);
  EXPECT_EQ(window.replaceQuestions[1], "The folder " + out +
                                            " holds the results of another data file, " +
                                            absolutePath(kExample).string() +
                                            ". Replace them with this run's results?");
  EXPECT_EQ(window.runs.size(), 2u);
  openFile(kExample);
  // A record naming this very file asks nothing either.
  writeRunRecord(folder, "recorded", kExample);
  window.fieldTexts[kOutputFolderField] = (folder.path() / "recorded").string();
  dialog.onInferClicked();
  EXPECT_EQ(window.replaceQuestions.size(), 2u);
  EXPECT_EQ(window.runs.size(), 3u);
}

TEST_F(MainDialogTest, SubfolderPerRunMakesANewFolderEachTimeAndAsksNothing) {
  ScratchFolder folder;
  const std::string out = (folder.path() / "out").string();
  writeRunRecord(folder, "out", "/data/IRMA.dat");
  openFile(kExample);
  window.fieldTexts[kOutputFolderField] = out;
  window.checked[kSubfolderPerRunBox] = true;
  dialog.onInferClicked();
  dialog.onInferClicked();
  EXPECT_TRUE(window.replaceQuestions.empty());
  ASSERT_EQ(window.runs.size(), 2u);
  EXPECT_NE(window.runs[0].outputFolder, window.runs[1].outputFolder);
  for (const auto& run : window.runs) {
    const std::filesystem::path made(run.outputFolder);
    EXPECT_EQ(made.parent_path().string(), out);
    EXPECT_TRUE(std::filesystem::is_directory(made));
    EXPECT_EQ(made.filename().string().rfind("two_time_courses-", 0), 0u) << made;
  }
  EXPECT_EQ(window.fieldText(kOutputFolderField), out);  // the field keeps the parent folder
}

// A table goes through the import dialog; its data file is then the chosen one.
TEST_F(MainDialogTest, ChosenTableOpensTheImportAndTakesItsDataFile) {
  window.importAnswers = {std::nullopt, kExample};
  dialog.onDataFileChosen("/data/courses.TSV");  // the dialog cancelled
  EXPECT_EQ(window.importedTables, std::vector<std::string>{"/data/courses.TSV"});
  EXPECT_EQ(dialog.dataFilePath(), std::string(260, ' '));
  EXPECT_TRUE(window.rememberedFiles.empty());

  window.chooserAnswers.push_back("/data/courses.csv");
  dialog.onOpenClicked();
  EXPECT_EQ(window.importedTables.size(), 2u);
  EXPECT_EQ(dialog.dataFilePath(), padded(kExample));
  EXPECT_EQ(window.text(kMainStatusLine), kReady);
  EXPECT_EQ(window.rememberedFiles, std::vector<std::string>{kExample});
}

TEST_F(MainDialogTest, RememberedOutputFolderIsShownWhileItExists) {
  ScratchFolder folder;
  window.keptOutputFolder = folder.path().string();
  dialog.showInitialOutputFolder();
  EXPECT_EQ(window.text(kOutputFolderField), absolutePath(folder.path()).string());
  // A folder that is gone is no choice: the field stays empty and the first run asks.
  window.keptOutputFolder = (folder.path() / "gone").string();
  dialog.showInitialOutputFolder();
  EXPECT_EQ(window.text(kOutputFolderField), "");
}

// After a cancelled or failed run the earlier results, still in their folder, stay under Results.
TEST_F(MainDialogTest, ResultsStayAvailableAfterARunThatDidNotFinish) {
  ScratchFolder folder;
  const std::string out = (folder.path() / "out").string();
  std::filesystem::create_directories(out);
  openFile(kExample);
  window.fieldTexts[kOutputFolderField] = out;
  dialog.onInferClicked();  // finishes at once; the fake writes no files
  ASSERT_TRUE(dialog.lastResults());
  place(folder, "out/GRN.dat", "the earlier run's network");

  RunOutcome failed;
  failed.status = Status::badDataFile("broken");
  for (const RunOutcome& outcome : {cancelledOutcome(), failed}) {
    window.finishRunsWith.reset();
    dialog.onInferClicked();
    EXPECT_FALSE(window.enabled[kResultsButton]);
    dialog.onInferenceFinished(outcome);
    EXPECT_TRUE(window.enabled[kResultsButton]);
    ASSERT_TRUE(dialog.lastResults());
    EXPECT_EQ(dialog.lastResults()->outputFolder, out);
  }
  // Without the files the earlier results are gone too.
  std::filesystem::remove(folder.path() / "out" / "GRN.dat");
  dialog.onInferClicked();
  dialog.onInferenceFinished(cancelledOutcome());
  EXPECT_FALSE(window.enabled[kResultsButton]);
  EXPECT_FALSE(dialog.lastResults());
}

// The stability box asks the run for leave-one-out stability; a run that could not make it
// says why in the path status line.
TEST_F(MainDialogTest, StabilityBoxReachesTheRunAndItsNoteIsShown) {
  openFile(kExample);
  window.finishRunsWith.reset();
  window.checked[kStabilityBox] = false;
  dialog.onInferClicked();
  ASSERT_EQ(window.runs.size(), 1u);
  EXPECT_FALSE(window.runs[0].leaveOneOutStability);
  dialog.onInferenceFinished(RunOutcome{});

  window.checked[kStabilityBox] = true;
  dialog.onInferClicked();
  ASSERT_EQ(window.runs.size(), 2u);
  EXPECT_TRUE(window.runs[1].leaveOneOutStability);
  RunOutcome twoCourses;
  twoCourses.summary.stabilityNote = "stability needs three or more time courses";
  dialog.onInferenceFinished(twoCourses);
  EXPECT_EQ(window.text(kPathStatusLine), "stability needs three or more time courses");
  ASSERT_TRUE(dialog.lastResults().has_value());
  EXPECT_TRUE(dialog.lastResults()->results.stability.empty());
}

// A cancel during the leave-one-out runs leaves the run's own results in place: they are shown
// as a finished run's, with the note of what is missing, and no error box.
TEST_F(MainDialogTest, ACancelDuringTheStabilityStageShowsTheResultsThatAreInPlace) {
  ScratchFolder folder;
  const std::string out = (folder.path() / "out").string();
  std::filesystem::create_directories(out);
  openFile(kExample);
  window.fieldTexts[kOutputFolderField] = out;
  window.checked[kStabilityBox] = true;
  window.finishRunsWith.reset();
  dialog.onInferClicked();
  dialog.onCancelClicked();
  RunOutcome stopped = cancelledOutcome();
  stopped.resultsWritten = true;
  stopped.summary.stabilityNote = "the leave-one-out runs were stopped after 1 of 3 had finished; the "
                          "results of the run are in place in " + out +
                          ", without GRN.stability.tsv; run.json says why";
  dialog.onInferenceFinished(stopped);
  EXPECT_EQ(window.text(kMainStatusLine), kFinished);
  EXPECT_EQ(window.text(kPathStatusLine), stopped.summary.stabilityNote);
  EXPECT_TRUE(window.messageBoxes.empty());
  ASSERT_TRUE(dialog.lastResults().has_value());
  EXPECT_EQ(dialog.lastResults()->outputFolder, out);
  EXPECT_EQ(window.resultsShown.size(), 1u);
  EXPECT_TRUE(window.enabled[kResultsButton]);
}

// Cancelling has two stages: the click only passes on a request and shows the waiting text, and
// the run ends when its outcome arrives. A cancelled run is not an error, so it opens no message
// box, and it leaves no results.
TEST_F(MainDialogTest, CancelStopsTheRunAndSaysSo) {
  dialog.onCancelClicked();  // no run: nothing to cancel
  EXPECT_EQ(window.cancelRequests, 0);

  openFile(kExample);
  window.finishRunsWith.reset();
  dialog.onInferClicked();
  dialog.onCancelClicked();
  EXPECT_EQ(window.cancelRequests, 1);
  EXPECT_EQ(window.text(kMainStatusLine), "Cancelling the run, please wait! ");

  dialog.onInferenceFinished(cancelledOutcome());
  EXPECT_FALSE(dialog.runInProgress());
  EXPECT_EQ(window.text(kMainStatusLine), "The run was cancelled! ");
  EXPECT_TRUE(window.messageBoxes.empty());
  EXPECT_TRUE(window.resultsShown.empty());
  EXPECT_FALSE(dialog.lastResults().has_value());
}

TEST_F(MainDialogTest, ClosingDuringARunAsksAndClosesOnceTheRunHasStopped) {
  dialog.onCloseRequested();  // no run: closes at once
  EXPECT_TRUE(window.destroyed);
  EXPECT_TRUE(window.questions.empty());

  // The same fake serves the second half, so the flag from the immediate close has to be cleared.
  window.destroyed = false;
  openFile(kExample);
  window.finishRunsWith.reset();
  dialog.onInferClicked();
  // Answering no changes nothing: the run goes on and the window stays. A later close request asks
  // again.
  window.answerYes = false;
  dialog.onCloseRequested();
  ASSERT_EQ(window.questions.size(), 1u);
  EXPECT_EQ(window.questions[0].text, "A run is still working. Cancel it and close the window?");
  EXPECT_EQ(window.cancelRequests, 0);
  EXPECT_FALSE(window.destroyed);

  window.answerYes = true;
  dialog.onCloseRequested();
  EXPECT_EQ(window.cancelRequests, 1);
  EXPECT_FALSE(window.destroyed);  // the run still works
  dialog.onInferenceFinished(cancelledOutcome());
  EXPECT_TRUE(window.destroyed);
  // One code comes from the immediate close at the start and one from the close that waited for
  // the run.
  EXPECT_EQ(window.quitCodes, (std::vector<int>{0, 0}));
}

// The run ends while the close question is open; Yes then closes at once, and nothing is left
// waiting to close the window when some later run finishes (which used to quit the program after
// that run had replaced the first run's results).
TEST_F(MainDialogTest, RunEndingWhileTheCloseQuestionIsOpenMakesYesAPlainClose) {
  struct Case {
    const char* name;
    RunOutcome outcome;
    bool answerYes;
  };
  const Case cases[] = {{"finished, yes", RunOutcome{}, true},
                        {"cancelled, yes", cancelledOutcome(), true},
                        {"finished, no", RunOutcome{}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWindowSystem fresh;
    MainDialog logic{fresh};
    fresh.dialog = &logic;
    logic.showInitialFieldTexts();
    fresh.texts[kOutputFolderField] = absolutePath(".").string();
    fresh.chooserAnswers.push_back(kExample);
    logic.onOpenClicked();
    fresh.finishRunsWith.reset();
    logic.onInferClicked();
    ASSERT_TRUE(logic.runInProgress());

    fresh.answerYes = c.answerYes;
    fresh.whileAsking = [&] { logic.onInferenceFinished(c.outcome); };
    logic.onCloseRequested();
    EXPECT_FALSE(logic.runInProgress());
    // The open question no longer says that a run is working.
    EXPECT_EQ(fresh.questionUpdates,
              std::vector<std::string>{
                  "The run has ended meanwhile; its results are in place. Close the window?"});
    EXPECT_EQ(fresh.cancelRequests, 0);  // nothing was running any more
    EXPECT_EQ(fresh.destroyed, c.answerYes);
    if (c.answerYes) continue;

    // The window stayed open: the next run's end must not close it.
    logic.onInferClicked();
    logic.onInferenceFinished(RunOutcome{});
    EXPECT_FALSE(fresh.destroyed);
    EXPECT_EQ(fresh.resultsShown.size(), 2u);
  }
}

TEST_F(MainDialogTest, FinishedRunOpensTheResultsWindowUntilTheNextRun) {
  openFile(kExample);
  window.fieldTexts[kLambdaField] = "0.5";
  window.finishRunsWith.reset();
  dialog.onInferClicked();
  RunOutcome outcome;
  outcome.summary.datasetCount = 2;
  outcome.summary.geneCount = 3;
  outcome.summary.inputCount = 1;
  outcome.summary.iterations = 7;
  outcome.summary.finalObjective = 0.25;
  outcome.summary.linkCount = 9;
  outcome.summary.resolvedProgrammes = 3;
  outcome.summary.keptRows = 1;
  outcome.summary.stages = {{"datasets", 5.25}, {"coexpression", 0.25}, {"joint", 70.0}};
  RunResults results;
  results.geneCount = 1;
  results.variableCount = 1;
  results.names = {"g"};
  results.network = {2.0};
  results.deviation = {0.5};
  results.objectives = {1.0, 0.5};
  dialog.onInferenceFinished(outcome, results);

  ASSERT_EQ(window.resultsShown.size(), 1u);
  const ResultsWindowContent& shown = window.resultsShown[0];
  EXPECT_EQ(shown.title, "Results: two_time_courses.dat");
  EXPECT_EQ(shown.outputFolder, absolutePath(".").string());
  EXPECT_EQ(shown.linkThreshold, 0.000001);
  EXPECT_EQ(shown.results.objectives, results.objectives);
  std::vector<std::pair<std::string, std::string>> rows;
  for (const SummaryRow& row : shown.summary) rows.emplace_back(row.label, row.value);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Data file", absolutePath(kExample).string()},
      {"Lambda", "0.5"},
      {"Link Strength Threshold", "1e-06"},
      {"Co-expression Threshold", "0.3"},
      {"Time courses", "2"},
      {"Genes", "3"},
      {"Inputs", "1"},
      {"Iterations", "7"},
      {"Final objective", "2.500e-01"},
      {"Links kept", "1"},  // the one entry, 2.0, is beyond the threshold
      {"Programmes re-solved", "3"},
      {"Infeasible rows kept", "1"},
      {"Run time", "76 s"},  // 75.5 s
      {"Solver", "tableau"},
      {"Output folder", absolutePath(".").string()},
  };
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(window.texts[kPathStatusLine],
            "Programmes re-solved: 3 (rows kept for want of a feasible point: 1)");
  EXPECT_TRUE(window.enabled[kResultsButton]);

  dialog.onResultsClicked();
  EXPECT_EQ(window.resultsShown.size(), 2u);

  // The next run takes the results away until it has finished.
  dialog.onInferClicked();
  EXPECT_FALSE(window.enabled[kResultsButton]);
  EXPECT_FALSE(dialog.lastResults().has_value());
  dialog.onResultsClicked();
  EXPECT_EQ(window.resultsShown.size(), 2u);
}

TEST_F(MainDialogTest, ExitDestroysTheWindowAndEndsWithCodeZero) {
  dialog.onExitClicked();
  EXPECT_TRUE(window.destroyed);
  EXPECT_EQ(window.quitCodes, std::vector<int>{0});
}

// One window size with the places of the controls before and after. The two places before are in
// screen coordinates, so clientOrigin has to be subtracted to compare them with the expected ones.
struct SizeCase {
  const char* name;
  FrameMetrics metrics;
  PixelSize client;
  PixelPoint clientOrigin;
  PixelRect openOnScreen;
  PixelRect statusOnScreen;
  // Expected places in client coordinates, worked out by hand.
  PixelRect open, about, exit, status;
};

class WindowSizedTest : public ::testing::TestWithParam<SizeCase> {};

// In the first row Open sits at y = 13, About at 13 + 23 + 13 = 49 and Exit at 275 - 13 - 23 =
// 239. The status line keeps its left edge, 114 - 100 = 14, and goes to y = 275 - 13 - 13 = 249.
// About and Exit take their size from Open.
const SizeCase kSizeCases[] = {
    // cx = cy = 3*18/4 = 13; x = 516 - 1 - 13 - 75 = 427.
    {"ClassicCaptionButtons", {18, 18, 1}, {516, 275}, {100, 120}, {494, 126, 75, 23},
     {114, 290, 323, 13}, {427, 13, 75, 23}, {427, 49, 75, 23}, {427, 239, 75, 23},
     {14, 249, 323, 13}},
    // cx = 3*21/4 = 15 (15.75 truncated), cy = 3*17/4 = 12 (12.75 truncated), x = 400-2-15-60.
    {"TruncatedDivisions", {21, 17, 2}, {400, 200}, {0, 0}, {300, 5, 60, 20},
     {9, 150, 200, 10}, {323, 12, 60, 20}, {323, 44, 60, 20}, {323, 168, 60, 20},
     {9, 178, 200, 10}},
};

bool sameRect(const PixelRect& a, const PixelRect& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

TEST_P(WindowSizedTest, MovesTheButtonsRightAndTheStatusLineDown) {
  const SizeCase& c = GetParam();
  FakeWindowSystem window;
  MainDialog dialog(window);
  // Set after the dialog is built, so the handler has to ask for the measures when it is called.
  window.metrics = c.metrics;
  window.client = c.client;
  window.clientOrigin = c.clientOrigin;
  window.screenRects[kOpenButton] = c.openOnScreen;
  window.screenRects[kPathStatusLine] = c.statusOnScreen;

  dialog.onWindowSized();
  EXPECT_TRUE(sameRect(window.moves[kOpenButton], c.open));
  EXPECT_TRUE(sameRect(window.moves[kAboutButton], c.about));
  EXPECT_TRUE(sameRect(window.moves[kExitButton], c.exit));
  EXPECT_TRUE(sameRect(window.moves[kPathStatusLine], c.status));
  EXPECT_EQ(window.moves.size(), 4u);  // nothing else moves

  // A second notification at the same size leaves everything where it is.
  dialog.onWindowSized();
  // The places follow from the client size, the controls' sizes and the status line's unchanged
  // left edge, so a repeated call must not let anything drift.
  EXPECT_TRUE(sameRect(window.moves[kOpenButton], c.open));
  EXPECT_TRUE(sameRect(window.moves[kPathStatusLine], c.status));
}

INSTANTIATE_TEST_SUITE_P(Metrics, WindowSizedTest, ::testing::ValuesIn(kSizeCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PadFileName, BlankPadsTo260FromTheFirstNul) {
  EXPECT_EQ(padFileName("abc"), padded("abc"));
  // The explicit length 7 keeps the NUL and the letters after it; without it the string would end
  // at "abc" and the cut would not be tested.
  EXPECT_EQ(padFileName(std::string("abc\0def", 7)), padded("abc"));
  EXPECT_EQ(padFileName(""), std::string(260, ' '));
  EXPECT_EQ(padFileName(std::string(300, 'x')), std::string(260, 'x'));
}

}  // namespace
}  // namespace kintrace

namespace kintrace {
namespace {

using testing::FakeWindowSystem;
using testing::ScratchFolder;

// The first run without a chosen folder asks; the proposal is a folder named after the data file
// beside it, or the documents' Kintrace folder when that name is taken by a file.
TEST(FirstRunFolder, IsAskedForWithAFolderBesideTheDataFileProposed) {
  ScratchFolder scratch;
  const std::filesystem::path data = scratch.path() / "courses.dat";
  std::filesystem::copy_file(kExample, data);
  const std::filesystem::path taken = scratch.path() / "taken.dat";
  std::filesystem::copy_file(kExample, taken);
  std::ofstream(scratch.path() / "taken") << "a file, not a folder";
  const std::filesystem::path documents = scratch.path() / "documents";

  struct Case {
    const char* name;
    std::filesystem::path dataFile;
    std::optional<std::string> answer;  // nothing: the proposal is taken
    bool cancel;
    std::filesystem::path expectedProposal;
  };
  const Case cases[] = {
      {"proposal taken", data, std::nullopt, false, scratch.path() / "courses"},
      {"name taken by a file", taken, std::nullopt, false, documents / "Kintrace" / "taken"},
      {"another folder", data, (scratch.path() / "elsewhere").string(), false,
       scratch.path() / "courses"},
      {"cancelled", data, std::nullopt, true, scratch.path() / "courses"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWindowSystem window;
    MainDialog dialog{window};
    window.dialog = &dialog;
    window.documents = documents.string();
    dialog.showInitialFieldTexts();
    dialog.showInitialOutputFolder();  // nothing remembered: no folder chosen
    ASSERT_EQ(window.text(kOutputFolderField), "");
    window.chooserAnswers.push_back(c.dataFile.string());
    dialog.onOpenClicked();
    if (c.cancel) {
      window.outputFolderAnswers.push_back(std::nullopt);
    } else if (c.answer) {
      window.outputFolderAnswers.push_back(*c.answer);
    }
    dialog.onInferClicked();
    ASSERT_EQ(window.outputFolderQuestions.size(), 1u);
    EXPECT_EQ(window.outputFolderQuestions[0].second, c.expectedProposal.string());
    EXPECT_NE(window.outputFolderQuestions[0].first.find(c.expectedProposal.string()),
              std::string::npos);
    if (c.cancel) {
      EXPECT_TRUE(window.runs.empty());
      EXPECT_EQ(window.text(kMainStatusLine), "Nothing was run; the earlier results are kept. ");
      continue;
    }
    const std::filesystem::path used = c.answer ? std::filesystem::path(*c.answer)
                                                : c.expectedProposal;
    ASSERT_EQ(window.runs.size(), 1u);
    EXPECT_EQ(window.runs[0].outputFolder, used.string());
    EXPECT_TRUE(std::filesystem::is_directory(used));
    EXPECT_EQ(window.text(kOutputFolderField), used.string());
    // Once chosen, the folder is asked for no more.
    dialog.onInferClicked();
    EXPECT_EQ(window.outputFolderQuestions.size(), 1u);
    EXPECT_EQ(window.runs.size(), 2u);
  }
}


// The home folder itself in the field (kept by an older version) is asked about once a session.
TEST(FirstRunFolder, TheHomeFolderItselfIsAskedAboutOnce) {
  ScratchFolder scratch;
  const std::filesystem::path home = scratch.path() / "home";
  std::filesystem::create_directory(home);
  const std::filesystem::path data = home / "courses.dat";
  std::filesystem::copy_file(kExample, data);
  FakeWindowSystem window;
  MainDialog dialog{window};
  window.dialog = &dialog;
  window.home = home.string();
  window.keptOutputFolder = home.string();
  dialog.showInitialOutputFolder();
  window.chooserAnswers.push_back(data.string());
  dialog.onOpenClicked();
  // Cancelled: nothing runs, and the next Infer asks again.
  window.outputFolderAnswers.push_back(std::nullopt);
  dialog.onInferClicked();
  EXPECT_TRUE(window.runs.empty());
  // Kept: the run writes into the home folder, and the question is not asked again.
  window.outputFolderAnswers.push_back(home.string());
  dialog.onInferClicked();
  ASSERT_EQ(window.outputFolderQuestions.size(), 2u);
  EXPECT_EQ(window.outputFolderQuestions[1].second, (home / "courses").string());
  EXPECT_EQ(window.outputFolderQuestions[1].first.rfind("The output folder is your home folder", 0), 0u);
  ASSERT_EQ(window.runs.size(), 1u);
  EXPECT_EQ(window.runs[0].outputFolder, home.string());
  dialog.onInferClicked();
  EXPECT_EQ(window.outputFolderQuestions.size(), 2u);
  EXPECT_EQ(window.runs.size(), 2u);
}

// A real run into a folder: its summary right after the run, and the one Results shows when a
// later start finds the folder, are the same rows; a folder without a complete record leaves
// Results disabled.
TEST(EarlierResults, AreOfferedAtStartWithTheSummaryOfTheRun) {
  ScratchFolder scratch;
  const std::filesystem::path folder = scratch.path() / "out";
  std::filesystem::create_directory(folder);

  FakeWindowSystem window;
  MainDialog dialog{window};
  window.dialog = &dialog;
  dialog.showInitialFieldTexts();
  window.texts[kOutputFolderField] = folder.string();
  window.chooserAnswers.push_back(kExample);
  dialog.onOpenClicked();
  // An out-of-range co-expression threshold: the run goes on and the summary keeps the warning.
  window.fieldTexts[kCoexpressionField] = "1.5";
  window.fieldTexts[kSolverField] = "row-space";
  window.finishRunsWith.reset();
  dialog.onInferClicked();
  ASSERT_EQ(window.runs.size(), 1u);
  testing::RecordingObserver observer;
  RunSettings settings;
  settings.outputDirectory = folder;
  settings.threadCount = 1;
  settings.observer = &observer;
  settings.solver = window.runs[0].solver;
  const RunOutcome outcome =
      runInference(kExample, window.runs[0].parameters, settings);
  ASSERT_TRUE(outcome.ok()) << outcome.status.message();
  dialog.onInferenceFinished(outcome, observer.results);
  ASSERT_EQ(window.resultsShown.size(), 1u);
  const std::vector<SummaryRow> fresh = window.resultsShown[0].summary;
  const auto value = [&fresh](const std::string& label) {
    for (const SummaryRow& row : fresh) {
      if (row.label == label) return row.value;
    }
    return std::string("(none)");
  };
  EXPECT_NE(value("Warning").find("1.5"), std::string::npos) << value("Warning");
  EXPECT_EQ(value("Genes"), "3");
  EXPECT_EQ(value("Inputs"), "1");
  EXPECT_EQ(value("Iterations"), std::to_string(outcome.summary.iterations));
  EXPECT_EQ(value("Solver"), "row-space");

  // A later start: Results is enabled by the folder's record and shows the same summary.
  FakeWindowSystem later;
  MainDialog again{later};
  later.dialog = &again;
  later.keptOutputFolder = folder.string();
  again.showInitialFieldTexts();
  again.showInitialOutputFolder();
  EXPECT_TRUE(later.enabled[kResultsButton]);
  again.onResultsClicked();
  ASSERT_EQ(later.resultsShown.size(), 1u);
  const ResultsWindowContent& opened = later.resultsShown[0];
  ASSERT_EQ(opened.summary.size(), fresh.size());
  for (std::size_t k = 0; k < fresh.size(); ++k) {
    EXPECT_EQ(opened.summary[k].label, fresh[k].label);
    EXPECT_EQ(opened.summary[k].value, fresh[k].value) << fresh[k].label;
  }
  EXPECT_EQ(opened.results.geneCount, 3);
  EXPECT_EQ(opened.results.variableCount, 4);

  // A result file gone, or changed in size, or no record: nothing to offer.
  const struct {
    const char* name;
    std::function<void()> spoil;
  } spoiled[] = {
      {"GRN.tsv removed", [&] { std::filesystem::remove(folder / "GRN.tsv"); }},
      {"GRN.dat grown", [&] { std::ofstream(folder / "GRN.dat", std::ios::app) << "x"; }},
      {"run.json removed", [&] { std::filesystem::remove(folder / "run.json"); }},
  };
  for (const auto& s : spoiled) {
    SCOPED_TRACE(s.name);
    ScratchFolder copy;
    std::filesystem::copy(folder, copy.path(), std::filesystem::copy_options::recursive);
    const std::filesystem::path original = folder;
    s.spoil();
    FakeWindowSystem third;
    MainDialog dialogThree{third};
    third.keptOutputFolder = folder.string();
    dialogThree.showInitialOutputFolder();
    EXPECT_FALSE(third.enabled[kResultsButton]);
    std::filesystem::remove_all(folder);
    std::filesystem::copy(copy.path(), folder, std::filesystem::copy_options::recursive);
  }
}

// Open results... and --results: a folder that is no result set is refused with the reason.
TEST(EarlierResults, OpenResultsShowsAFolderOrSaysWhyNot) {
  ScratchFolder scratch;
  FakeWindowSystem window;
  MainDialog dialog{window};
  window.dialog = &dialog;
  window.texts[kOutputFolderField] = scratch.path().string();
  window.folderAnswers.push_back(scratch.path().string());
  dialog.onOpenResultsClicked();
  ASSERT_EQ(window.folderDialogStarts, std::vector<std::string>{scratch.path().string()});
  EXPECT_TRUE(window.resultsShown.empty());
  ASSERT_EQ(window.messageBoxes.size(), 1u);
  EXPECT_NE(window.messageBoxes[0].text.find("GRN.tsv: not found"), std::string::npos);
  EXPECT_EQ(window.text(kMainStatusLine), window.messageBoxes[0].text);

  RunSettings settings;
  settings.outputDirectory = scratch.path();
  settings.threadCount = 1;
  ASSERT_TRUE(runInference(kExample, InferenceParameters{}, settings).ok());
  EXPECT_TRUE(dialog.openResultsFolder(scratch.path().string()));
  ASSERT_EQ(window.resultsShown.size(), 1u);
  EXPECT_TRUE(window.enabled[kResultsButton]);
  dialog.onResultsClicked();
  EXPECT_EQ(window.resultsShown.size(), 2u);
}

// A dialog with the example chosen and the working directory as its output folder.
struct ReadyToRun {
  ReadyToRun() {
    window.dialog = &dialog;
    window.texts[kOutputFolderField] = absolutePath(".").string();
    window.chooserAnswers.push_back(kExample);
    dialog.onOpenClicked();
  }
  FakeWindowSystem window;
  MainDialog dialog{window};
};

// The thread field: a positive count up to the usable processors; anything else, all of them.
TEST(ThreadField, GivesTheRunItsThreadCount) {
  const int usable = usableProcessorCount();
  ASSERT_GE(usable, 1);
  const struct {
    std::string text;
    int expected;
  } cases[] = {{"1", 1}, {std::to_string(usable), usable}, {std::to_string(usable + 5), usable},
               {"", usable}, {"0", usable}, {"-2", usable}, {"two", usable}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ReadyToRun ready;
    ready.window.fieldTexts[kThreadsField] = c.text;
    ready.dialog.onInferClicked();
    ASSERT_EQ(ready.window.runs.size(), 1u);
    EXPECT_EQ(ready.window.runs[0].threadCount, c.expected);
  }
}

// The solver field's word is the run's choice; an unknown word leaves the choice to auto.
TEST(SolverField, GivesTheRunItsSolver) {
  const std::pair<std::string, SolverChoice> cases[] = {{"auto", SolverChoice::automatic},
                                                        {"tableau", SolverChoice::tableau},
                                                        {"row-space", SolverChoice::rowSpace},
                                                        {"", SolverChoice::automatic}};
  for (const auto& [word, expected] : cases) {
    SCOPED_TRACE(word);
    ReadyToRun ready;
    ready.window.fieldTexts[kSolverField] = word;
    ready.dialog.onInferClicked();
    ASSERT_EQ(ready.window.runs.size(), 1u);
    EXPECT_EQ(ready.window.runs[0].solver, expected);
  }
}

}  // namespace
}  // namespace kintrace
