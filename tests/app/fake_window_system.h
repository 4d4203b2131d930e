#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/main_dialog.h"
#include "app/window_system.h"

namespace kintrace::testing {

// A window system in memory: remembers every text it is given, answers the file chooser from a
// queue, records message boxes, moves and run requests, and can finish a run at once with a
// prepared outcome, the way a window system that runs the engine synchronously would.
class FakeWindowSystem : public WindowSystem {
 public:
  struct RunRequest {
    std::string dataFilePath;
    InferenceParameters parameters;
    std::string outputFolder;
    std::string mainStatusAtStart;  // status line 1013 when the run was started
    int threadCount = 0;
    bool leaveOneOutStability = false;
    SolverChoice solver = SolverChoice::automatic;
  };
  struct FieldMark {
    bool invalid = false;
    std::string tooltip;
  };
  struct MessageBox {
    std::string text;
    std::string caption;
  };

  // The dialog to call back when a run finishes or the window is destroyed.
  MainDialog* dialog = nullptr;

  std::map<int, std::string> texts;                    // current text of each control
  std::vector<std::pair<int, std::string>> textWrites;  // every setControlText, in order
  std::map<int, std::string> fieldTexts;               // what the user typed into each field

  std::deque<std::optional<std::string>> chooserAnswers;  // next answers of the file dialog
  std::vector<std::vector<FileFilter>> chooserFilters;    // the filters of each file dialog

  std::vector<MessageBox> messageBoxes;
  std::vector<MessageBox> questions;    // every yes/no question asked
  bool answerYes = true;                // the answer to the next questions
  // Runs while a question is open, before it is answered: what the window's thread handles
  // during the modal loop (a run finishing, say).
  std::function<void()> whileAsking;

  std::deque<ReplaceAnswer> replaceAnswers;  // next answers of the replace question
  std::vector<std::string> replaceQuestions;  // every replace question asked
  std::map<int, bool> checked;               // state of each check box
  std::optional<std::string> keptOutputFolder;  // the remembered output folder

  std::deque<std::optional<std::string>> folderAnswers;  // next answers of the folder dialog
  std::vector<std::string> folderDialogStarts;           // where each folder dialog started
  // The first run's folder question: every one asked (text, proposed folder) and the next
  // answers; with none queued, the proposed folder is taken.
  std::vector<std::pair<std::string, std::string>> outputFolderQuestions;
  std::deque<std::optional<std::string>> outputFolderAnswers;
  std::string documents = "/nonexistent/documents";
  std::string home = "/nonexistent/home";
  int progressClears = 0;                                // clearRunProgress calls
  std::vector<std::string> questionUpdates;              // updateOpenQuestion calls, in order
  std::vector<std::string> rememberedFiles;              // rememberDataFile calls, in order
  std::map<int, FieldMark> fieldMarks;                   // last mark of each field
  std::map<int, bool> enabled;                           // last setControlEnabled of each control
  std::vector<ResultsWindowContent> resultsShown;        // every showResults, in order
  int cancelRequests = 0;

  FrameMetrics metrics;
  PixelPoint clientOrigin;
  PixelSize client;
  std::map<int, PixelRect> screenRects;  // screen rectangle of each control
  std::map<int, PixelRect> moves;        // last move of each control, client coordinates

  // When set, a started run finishes at once with this outcome; otherwise it stays running.
  std::optional<RunOutcome> finishRunsWith = RunOutcome{};
  std::vector<RunRequest> runs;

  bool destroyed = false;
  std::vector<int> quitCodes;

  std::string text(int id) const {
    const auto found = texts.find(id);
    return found == texts.end() ? std::string() : found->second;
  }

  // A text set by the program replaces what the user typed into that field.
  void setControlText(int controlId, std::string_view text) override {
    fieldTexts.erase(controlId);
    texts[controlId] = std::string(text);
    textWrites.emplace_back(controlId, std::string(text));
  }

  std::string fieldText(int fieldId) override {
    const auto found = fieldTexts.find(fieldId);
    return found == fieldTexts.end() ? text(fieldId) : found->second;
  }

  std::optional<std::string> chooseFileToOpen(std::span<const FileFilter> filters) override {
    chooserFilters.emplace_back(filters.begin(), filters.end());
    if (chooserAnswers.empty()) return std::nullopt;
    std::optional<std::string> answer = chooserAnswers.front();
    chooserAnswers.pop_front();
    return answer;
  }

  void showMessageBox(std::string_view text, std::string_view caption) override {
    messageBoxes.push_back({std::string(text), std::string(caption)});
  }

  bool askYesNo(std::string_view text, std::string_view caption) override {
    questions.push_back({std::string(text), std::string(caption)});
    if (whileAsking) std::exchange(whileAsking, nullptr)();
    return answerYes;
  }

  // Answers Replace when no answer is queued.
  ReplaceAnswer askReplaceResults(std::string_view text) override {
    replaceQuestions.emplace_back(text);
    if (replaceAnswers.empty()) return ReplaceAnswer::Replace;
    const ReplaceAnswer answer = replaceAnswers.front();
    replaceAnswers.pop_front();
    return answer;
  }

  bool isControlChecked(int controlId) override { return checked[controlId]; }

  std::optional<std::string> rememberedOutputFolder() override { return keptOutputFolder; }
  void rememberOutputFolder(std::string_view folder) override { keptOutputFolder = folder; }

  std::optional<std::string> chooseFolder(std::string_view start) override {
    folderDialogStarts.emplace_back(start);
    if (folderAnswers.empty()) return std::nullopt;
    std::optional<std::string> answer = folderAnswers.front();
    folderAnswers.pop_front();
    return answer;
  }

  std::optional<std::string> askOutputFolder(std::string_view text,
                                             std::string_view proposed) override {
    outputFolderQuestions.emplace_back(std::string(text), std::string(proposed));
    if (outputFolderAnswers.empty()) return std::string(proposed);
    std::optional<std::string> answer = outputFolderAnswers.front();
    outputFolderAnswers.pop_front();
    return answer;
  }

  std::string documentsFolder() override { return documents; }
  std::string homeFolder() override { return home; }
  void clearRunProgress() override { ++progressClears; }
  void updateOpenQuestion(std::string_view text) override { questionUpdates.emplace_back(text); }

  std::vector<std::string> importedTables;                 // importTables calls, in order
  std::deque<std::optional<std::string>> importAnswers;    // data files "written" by the dialog
  std::optional<std::string> importTables(std::string_view tablePath) override {
    importedTables.emplace_back(tablePath);
    if (importAnswers.empty()) return std::nullopt;
    std::optional<std::string> answer = importAnswers.front();
    importAnswers.pop_front();
    return answer;
  }

  void rememberDataFile(std::string_view path) override { rememberedFiles.emplace_back(path); }

  void markFieldInvalid(int fieldId, bool invalid, std::string_view tooltip) override {
    fieldMarks[fieldId] = {invalid, std::string(tooltip)};
  }

  void setControlEnabled(int controlId, bool isEnabled) override { enabled[controlId] = isEnabled; }

  void showResults(const ResultsWindowContent& content) override { resultsShown.push_back(content); }

  FrameMetrics frameMetrics() override { return metrics; }
  PixelPoint clientOriginOnScreen() override { return clientOrigin; }
  PixelSize clientSize() override { return client; }
  PixelRect controlScreenRect(int controlId) override { return screenRects[controlId]; }
  void moveControl(int controlId, const PixelRect& rect) override {
    moves[controlId] = rect;
    // Keep the screen rectangle consistent with the move, as a real window would.
    screenRects[controlId] = {clientOrigin.x + rect.left, clientOrigin.y + rect.top, rect.width,
                              rect.height};
  }

  void startInference(const std::string& dataFilePath, const InferenceParameters& parameters,
                      const std::string& outputFolder, const RunChoices& choices) override {
    runs.push_back({dataFilePath, parameters, outputFolder, text(1013), choices.threadCount,
                    choices.leaveOneOutStability, choices.solver});
    if (finishRunsWith && dialog != nullptr) dialog->onInferenceFinished(*finishRunsWith);
  }

  void cancelInference() override { ++cancelRequests; }

  void destroyWindow() override {
    destroyed = true;
    if (dialog != nullptr) dialog->onWindowDestroyed();
  }

  void postQuit(int exitCode) override { quitCodes.push_back(exitCode); }
};

}  // namespace kintrace::testing
