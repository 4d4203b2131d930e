/*
 * Rebuilds the content of a results window from the files of a finished run. The network table,
 * the link deviations and a log with its closing record are required; support, stability and the
 * run record may be absent, and defaults or notes then take their place. The network is read first
 * because its row count and names feed the reading of the link tables. Everything is gathered in a
 * local object and handed over at the end, so a failed load leaves the caller's content as it was.
 */
#include "app/results_folder.h"

#include <charconv>
#include <limits>
#include <system_error>

#include "app/link_list.h"
#include "app/run_record_reader.h"
#include "app/short_number_text.h"
#include "engine/inference_parameters.h"
#include "engine/text_input.h"
#include "interchange/link_confidence.h"
#include "interchange/network_matrix_reader.h"
#include "interchange/results_folder_reader.h"
#include "interchange/run_link_tables.h"
#include "output/file_formats.h"

namespace kintrace {
namespace {

// These starts are compared with the log character by character, the spelling included, so
// correcting a word here would make lines written this way go unrecognised.
constexpr std::string_view kInitialObjective = "The initial value of object funciton is ";
constexpr std::string_view kIterationNumber = "The Iteration number is ";
constexpr std::string_view kObjectivePair = "The values of object funciton is ";
constexpr std::string_view kClosingRecord = "The computation is finished";

bool startsWith(std::string_view line, std::string_view start) {
  // substr cuts the length to what is there, so a line shorter than the start compares unequal
  // instead of being read past its end.
  return line.substr(0, start.size()) == start;
}

// The number in the fixed field of `width` characters at `offset` of `line`; NaN when the field is
// missing or holds no number.
double fieldValue(std::string_view line, std::size_t offset, std::size_t width) {
  if (offset >= line.size()) return std::numeric_limits<double>::quiet_NaN();
  // from_chars, not strtod, whose decimal mark follows the locale the window runs in.
  std::string_view field = line.substr(offset, width);
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  // from_chars takes a minus sign but refuses a plus and leading blanks, hence both are removed
  // first.
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  double value = 0.0;
  // Text after the number is ignored: "12.5 x" gives 12.5. An empty field or a value out of range
  // for a double sets an error and becomes NaN.
  if (std::from_chars(field.data(), field.data() + field.size(), value).ec != std::errc()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return value;
}

// The objective pair is two such fields side by side, so its second number starts 20 characters
// after the words.
constexpr std::size_t kObjectiveFieldWidth = 20;

std::string missingFileMessage(const std::filesystem::path& path) {
  return path.string() + ": not found; a results folder holds " + networkTableFileName + ", " +
         linkDeviationFileName + " and " + runLogFileName + " of a finished run";
}

// Reads a result file the window needs, as the folder's run record vouches for it.
bool readNeededResultFile(const std::filesystem::path& path, std::string& text,
                          std::string& message) {
  interchange::ResultFileReading reading;
  if (Status read = interchange::readResultFile(path, reading); !read.ok()) {
    message = read.message();
    return false;
  }
  if (!reading.found) {
    message = reading.note.empty() ? missingFileMessage(path) : reading.note;
    return false;
  }
  text = std::move(reading.text);
  return true;
}

}  // namespace

// One pass over the log carries the latest objective along and adds one entry per iteration line.
// With an initial value of 9, an iteration line and then the pair 9 and 7, the list is first [9]
// and then [7]; a second iteration line without a pair makes it [7, 7].
LoggedConvergence readLoggedConvergence(std::string_view logText) {
  LoggedConvergence convergence;
  double objective = std::numeric_limits<double>::quiet_NaN();
  std::size_t start = 0;
  while (start < logText.size()) {
    std::size_t end = logText.find('\n', start);
    if (end == std::string_view::npos) end = logText.size();
    std::string_view line = logText.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // For a last line without a newline, end is the text's size, so start passes it and the loop
    // stops.
    start = end + 1;
    if (startsWith(line, kInitialObjective)) {
      objective = fieldValue(line, kInitialObjective.size(), kObjectiveFieldWidth);
    } else if (startsWith(line, kIterationNumber)) {
      // Until its objective pair, an iteration stands at the objective it started from.
      convergence.objectives.push_back(objective);
    } else if (startsWith(line, kObjectivePair)) {
      objective = fieldValue(line, kObjectivePair.size() + kObjectiveFieldWidth,
                             kObjectiveFieldWidth);
      // A pair ahead of the first iteration line has no entry to correct; it just changes the
      // value the next iteration starts from.
      if (!convergence.objectives.empty()) convergence.objectives.back() = objective;
    } else if (startsWith(line, kClosingRecord)) {
      convergence.finished = true;
    }
  }
  return convergence;
}

bool readLeaveOneOutStability(const std::filesystem::path& folder, RunResults& results,
                              std::string& message) {
  // Cleared before reading, so after a failure the results hold no shares instead of those of an
  // earlier load.
  results.stability.clear();
  interchange::RunLinkFigures stability;
  if (Status read = interchange::readRunLinkStability(folder / networkTableFileName,
                                                      results.variableCount, {}, stability);
      !read.ok()) {
    message = read.message();
    return false;
  }
  if (!stability.found) {
    message = stability.note.empty() ? missingFileMessage(stability.path) : stability.note;
    return false;
  }
  const std::span<const double> shares = stability.values.values();
  results.stability.assign(shares.begin(), shares.end());
  return true;
}

bool loadResultsFolder(const std::filesystem::path& folder, ResultsWindowContent& content,
                       std::string& message) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  // When the absolute path cannot be formed, the folder is used as given. The error code overloads
  // report trouble as a value here and do not throw.
  const std::filesystem::path where = error ? folder : absolute.lexically_normal();
  if (!std::filesystem::is_directory(where, error)) {
    message = where.string() + ": not a folder";
    return false;
  }

  const std::filesystem::path networkPath = where / networkTableFileName;
  std::string text;
  if (!readNeededResultFile(networkPath, text, message)) return false;
  interchange::NetworkMatrix network;
  if (Status parsed = interchange::parseNetworkTable(text, networkPath.string(), network);
      !parsed.ok()) {
    message = parsed.message();
    return false;
  }
  const int n = network.weights.rows();

  interchange::RunLinkDeviation deviation;
  if (Status read = interchange::readRunLinkDeviation(networkPath, n, network.names, deviation);
      !read.ok()) {
    message = read.message();
    return false;
  }
  if (!deviation.found) {
    message = deviation.note.empty() ? missingFileMessage(deviation.path) : deviation.note;
    return false;
  }

  // Each link's support across the time courses and its leave-one-out stability, when the run
  // wrote them (folders of older runs, and runs without --stability, have none).
  interchange::RunLinkFigures support;
  interchange::RunLinkFigures stability;
  // Both readings are done before the loop looks at the first status. A table that was not found
  // is no failure here; its found flag is tested further down.
  for (Status read : {interchange::readRunLinkSupport(networkPath, network.names, support),
                      interchange::readRunLinkStability(networkPath, n, network.names, stability)}) {
    if (!read.ok()) {
      message = read.message();
      return false;
    }
  }

  const std::filesystem::path logPath = where / runLogFileName;
  if (!readNeededResultFile(logPath, text, message)) return false;
  const LoggedConvergence convergence = readLoggedConvergence(text);
  // A log that lacks the closing record stops the load even though the tables were read, since
  // they may stem from a run cut short.
  if (!convergence.finished) {
    message = logPath.string() + ": the run did not finish (no closing record); its results are "
              "not complete";
    return false;
  }

  const RunRecordReading record = readRunRecord(where);
  const RunRecordLines& lines = record.lines;

  ResultsWindowContent loaded;
  loaded.outputFolder = where.string();
  loaded.linkThreshold = lines.linkThreshold.value_or(InferenceParameters{}.linkStrengthThreshold);
  RunResults& results = loaded.results;
  results.variableCount = n;
  // GRN.tsv does not tell genes from input rows; the record does (the inputs are the last rows).
  const bool countsFit = lines.genes && lines.inputs && *lines.genes >= 0 && *lines.inputs >= 0 &&
                         *lines.genes + *lines.inputs == n;
  // The counts are used just when they add up to the table's rows: 10 genes and 2 inputs fit 12
  // rows, while 10 and 3 do not, and then all 12 rows count as genes and the gene and input
  // figures stay empty.
  results.geneCount = countsFit ? *lines.genes : n;
  results.names = network.names;
  const std::span<const double> weights = network.weights.values();
  const std::span<const double> deviations = deviation.deviation.values();
  results.network.assign(weights.begin(), weights.end());
  results.deviation.assign(deviations.begin(), deviations.end());
  results.objectives = convergence.objectives;
  if (support.found) {
    results.timeCourseCount = support.timeCourses;
    for (double count : support.values.values()) {
      results.supportCounts.push_back(static_cast<int>(count));
    }
  }
  if (stability.found) {
    const std::span<const double> shares = stability.values.values();
    results.stability.assign(shares.begin(), shares.end());
  }

  const std::string dataFile = lines.dataFilePath.value_or("");
  loaded.title = dataFile.empty() ? "Results: " + where.filename().string()
                                  : resultsWindowTitle(dataFile);
  // The same figures as right after the run, from the record; without one, what the folder's
  // files tell: the variables and the iterations of the log.
  RunSummaryFigures figures{
      .dataFile = dataFile,
      .lambda = lines.lambda,
      .linkThreshold = lines.linkThreshold,
      .coexpressionThreshold = lines.coexpressionThreshold,
      .timeCourses = lines.timeCourses,
      .genes = countsFit ? lines.genes : std::nullopt,
      .inputs = countsFit ? lines.inputs : std::nullopt,
      .inputNames = countsFit ? inputNamesOf(results) : std::vector<std::string>{},
      .variables = n,
      .iterations = lines.iterations.value_or(static_cast<int>(convergence.objectives.size())),
      .finalObjective = lines.finalObjective,
      .resolvedProgrammes = lines.resolvedProgrammes,
      .keptRows = lines.keptRows,
      .seconds = lines.stageSeconds,
      .solver = lines.solver,
      .threads = lines.threads,
      .outputFolder = where.string()};
  // The record's figure goes first; without it the last entry of the log stands in, which can be
  // NaN if its field could not be read.
  if (!figures.finalObjective && !convergence.objectives.empty()) {
    figures.finalObjective = convergence.objectives.back();
  }
  // The tally uses the threshold with its default filled in, whereas the figures keep it empty
  // when the record has none, so that the summary can mark it as not recorded.
  loaded.summary = summaryRows(figures, tallyLinks(results, loaded.linkThreshold));
  std::vector<SummaryRow>& rows = loaded.summary;
  // What the record could not vouch for, and files there that it does not list.
  if (const std::optional<std::string> note = interchange::uncheckedFolderNote(where);
      note && record.problem.empty()) {
    rows.push_back({"Not checked", *note});
  }
  for (const std::string* note : {&support.note, &stability.note}) {
    if (!note->empty()) rows.push_back({"Not used", *note});
  }

  content = std::move(loaded);
  return true;
}

}  // namespace kintrace
