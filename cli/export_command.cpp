// The export subcommand: writes a run's network as an edge list, SIF and GraphML.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "engine/data_file_reader.h"
#include "engine/inference_parameters.h"
#include "engine/names_table.h"
#include "engine/text_input.h"
#include "interchange/link_confidence.h"
#include "interchange/network_export.h"
#include "interchange/network_matrix_reader.h"
#include "interchange/results_folder_reader.h"
#include "interchange/run_link_tables.h"
#include "output/matrix_files.h"
#include "output/network_table_file.h"
#include "output/replace_target.h"

namespace kintrace::cli {

namespace {

using namespace kintrace::interchange;

// Turns the network stored in a run's result folder into an edge list, a SIF file and a GraphML
// file. addExportCommand binds the command-line options to a shared ExportOptions and returns a
// runner, which hands the parsed values to runExport. The network is read first, because its size
// and names are what the data file, the deviations and the later tables are checked against or
// looked up by. The data file then supplies the labels, and firstNameDifference compares them with
// the run's own names. Writing comes last, after the checks have passed.
struct ExportOptions {
  std::string resultDirectory;
  std::string dataFile;
  // The engine's default, not the threshold the run was given: export does not look that one up,
  // so a run made with another value needs --threshold to match it.
  double threshold = InferenceParameters{}.linkStrengthThreshold;
  std::string output;  // prefix; default <resultDirectory>/GRN
  // Either "fail" or "zero"; the parser rejects other words.
  std::string unreadable = "fail";
  // Zero stands for no limit. The option accepts positive numbers only, so zero here means that
  // --top was not given.
  std::size_t top = 0;
  bool includeSelf = false;
  // Names spelled exactly as in the data file. An empty list puts no restriction on the source of
  // a link.
  std::vector<std::string> regulators;
  std::string rankBy = "weight";
};

// Hands the status back so that a caller can report and leave in a single return statement.
int fail(const std::string& message, int status) {
  std::cerr << "kintrace-cli: " << message << '\n';
  return status;
}

// Compares the names of the data file given to export with those the run wrote: GRN.tsv's, or,
// without a GRN.tsv, the names of the data file that the run record names. Returns the message
// naming the first difference, or empty when the names agree (or nothing records them).
std::string firstNameDifference(const ExportOptions& options, const NetworkMatrix& network,
                                const std::filesystem::path& readFrom,
                                const std::vector<std::string>& givenNames) {
  std::vector<std::string> runNames;
  std::string runSource;
  // The matrix carries names when it was read from GRN.tsv. Those are already in the table's
  // spelling, so they are compared as they stand.
  if (!network.names.empty()) {
    runNames = network.names;
    runSource = controlCharactersEscaped(readFrom.string());
  } else {
    // A record without a data file path becomes an empty string here and takes the early return
    // below, the same way as a path that can no longer be read.
    const std::string recorded =
        readRunRecord(options.resultDirectory).lines.dataFilePath.value_or("");
    DataFileHeader recordedHeader;
    VariableLabels recordedLabels;
    // A recorded path that is now a FIFO or device is left alone rather than waited on.
    if (recorded.empty() || regularFileProblem(recorded) ||
        !readDataFileHeader(recorded, recordedHeader).ok() ||
        !readVariableLabels(recorded, recordedHeader, recordedLabels).ok()) {
      // With no names to compare against, the check is skipped rather than failed: an empty result
      // lets the export go on, so a run whose data file has since been moved can still be
      // exported.
      return {};
    }
    // The recorded names go through networkTableName as the given ones do below; otherwise two
    // equal names could differ merely by how the table spells them.
    for (const std::string& name : recordedLabels.fullNames) {
      runNames.push_back(networkTableName(name));
    }
    runSource = "the run's data file " + controlCharactersEscaped(recorded);
  }
  // Stops at the end of the shorter list, so neither is indexed past its end. The comparison is by
  // position, because the matrix identifies a variable by its row: the same names in another order
  // are a difference too.
  for (std::size_t v = 0; v < runNames.size() && v < givenNames.size(); ++v) {
    const std::string given = networkTableName(givenNames[v]);
    if (given == runNames[v]) continue;
    // Variables are counted from 1 for the user, so a mismatch at v = 0 is reported as variable 1.
    return "variable " + std::to_string(v + 1) + " is " + quotedForMessage(runNames[v]) + " in " +
           runSource + " but " + quotedForMessage(given) + " in " +
           controlCharactersEscaped(options.dataFile) +
           ": not the run's data file? (export labels the links with the data file's names)";
  }
  return {};
}

// Runs the whole export and returns the process's exit status. Each refusal before
// writeNetworkExports gives exitBadInput, and a failure of the writing itself gives exitFailure.
// Warnings go to standard error and do not change the status.
int runExport(const ExportOptions& options) {
  // Number parsing lets "nan" and "inf" through. Every comparison of a weight with NaN is false,
  // so such a threshold could not sort links by size.
  if (!std::isfinite(options.threshold)) {
    return fail("--threshold: expected a finite number", exitBadInput);
  }
  const std::filesystem::path networkPath =
      std::filesystem::path(options.resultDirectory) / networkMatrixFileName;
  NetworkMatrix network;
  const auto policy = options.unreadable == "zero" ? UnreadableFieldPolicy::TreatAsZero
                                                   : UnreadableFieldPolicy::Fail;
  // Receives the path of the file the weights really came from, which may be GRN.tsv although
  // networkPath names the matrix file. The later lookups and the input list use this path.
  std::filesystem::path readFrom;
  // The count of unreadable fields is consulted even though reading failed. It decides whether the
  // hint about --unreadable zero is added, so the hint is not shown for failures that the option
  // could not cure, such as a missing file.
  if (auto status = readRunNetwork(networkPath, policy, network, readFrom); !status.ok()) {
    return fail(status.message() + (policy == UnreadableFieldPolicy::Fail &&
                                            network.unreadableFieldCount > 0
                                        ? "\n(--unreadable zero exports the rest, reading these "
                                          "fields as no link)"
                                        : ""),
                exitBadInput);
  }
  if (const std::optional<std::string> note = uncheckedFolderNote(options.resultDirectory)) {
    std::cerr << "warning: " << *note << '\n';
  }
  for (const std::string& warning : network.warnings) std::cerr << "warning: " << warning << '\n';
  RunLinkDeviation deviation;
  // A folder without deviations is no error at this point: found stays false, the columns are left
  // out, and only ranking by confidence insists on them further down.
  if (auto status =
          readRunLinkDeviation(readFrom, network.weights.rows(), network.names, deviation);
      !status.ok()) {
    return fail(status.message(), exitBadInput);
  }

  if (!deviation.note.empty()) std::cerr << "warning: " << deviation.note << '\n';

  // Checked before the file is opened, since opening a FIFO could wait for a writer that never
  // comes.
  if (std::optional<std::string> problem = regularFileProblem(options.dataFile)) {
    return fail(*problem, exitBadInput);
  }
  DataFileHeader header;
  if (Status status = readDataFileHeader(options.dataFile, header, DataFileKinds::regularOnly);
      !status.ok()) {
    return fail(status.message(), exitBadInput);
  }
  for (const std::string& warning : header.warnings) std::cerr << "warning: " << warning << '\n';
  VariableLabels labels;
  if (Status status = readVariableLabels(options.dataFile, header, labels); !status.ok()) {
    return fail(status.message(), exitBadInput);
  }
  VariableNames variables;
  variables.names = labels.fullNames;
  // The names hold genes and input rows in one list, so the gene count goes along to tell the two
  // kinds apart when links are selected and written.
  variables.geneCount = header.geneCount;
  const int variableCount = static_cast<int>(variables.names.size());
  // The matrix has a row for each gene and each input row. With 10 genes and 2 input rows,
  // variableCount is 12, and a matrix of 10 rows is refused.
  if (variableCount != network.weights.rows()) {
    return fail(networkPath.string() + " holds a network of " +
                    std::to_string(network.weights.rows()) + " variables, but " +
                    options.dataFile + " has " + std::to_string(header.geneCount) + " genes and " +
                    std::to_string(header.inputCount) + " input rows (" +
                    std::to_string(variableCount) + "): not the run's data file?",
                exitBadInput);
  }

  // Equal sizes do not prove that this is the run's data file. Another file with as many variables
  // would pass the check above and put wrong labels on the links, so the names are compared as
  // well.
  if (const std::string difference =
          firstNameDifference(options, network, readFrom, labels.fullNames);
      !difference.empty()) {
    return fail(difference, exitBadInput);
  }

  const std::filesystem::path prefix =
      options.output.empty() ? std::filesystem::path(options.resultDirectory) / "GRN"
                             : std::filesystem::path(options.output);
  // The names the run's tables use: GRN.tsv's, or the data file's written as GRN.tsv writes them.
  std::vector<std::string> tableNames = network.names;
  // A network read without names still needs them for finding links in the support table, so they
  // are built from the data file in the table's spelling. The full names in labels stay untouched
  // for the exported files.
  if (tableNames.empty()) {
    for (const std::string& name : labels.fullNames) tableNames.push_back(networkTableName(name));
  }
  RunLinkFigures support;
  if (Status status = readRunLinkSupport(readFrom, tableNames, support); !status.ok()) {
    return fail(status.message(), exitBadInput);
  }
  RunLinkFigures stability;
  if (Status status =
          readRunLinkStability(readFrom, variableCount, network.names, stability);
      !status.ok()) {
    return fail(status.message(), exitBadInput);
  }
  // Both tables are optional, and a note about either is passed on as a warning without stopping
  // the export.
  for (const RunLinkFigures* figures : {&support, &stability}) {
    if (!figures->note.empty()) std::cerr << "warning: " << figures->note << '\n';
  }
  LinkSelection selection;
  selection.threshold = options.threshold;
  // The option says what to include and the selection says what to exclude, hence the negation.
  selection.excludeSelf = !options.includeSelf;
  selection.topN = options.top;
  selection.order = options.rankBy == "confidence" ? LinkOrder::Confidence : LinkOrder::Weight;
  // Confidence is |weight| divided by the deviation: a weight of -0.6 with a deviation of 0.2 has
  // confidence 3. Without deviations there is nothing to rank by, so the request is refused
  // instead of falling back to the weight.
  if (selection.order == LinkOrder::Confidence && !deviation.found) {
    return fail("--rank-by confidence needs the run's per-link deviations, " +
                    deviation.path.string() +
                    ", which does not exist (runs of earlier versions do not write it)",
                exitBadInput);
  }
  for (const std::string& regulator : options.regulators) {
    // The match is exact, including case, and runs over the data file's full names rather than the
    // table's spelling.
    const auto found = std::find(variables.names.begin(), variables.names.end(), regulator);
    if (found == variables.names.end()) {
      return fail("--regulators: " + quotedForMessage(regulator) + " is not a variable of " +
                      controlCharactersEscaped(options.dataFile),
                  exitBadInput);
    }
    // The selection numbers variables from 1: a name found at offset 2, the third variable, is
    // stored as 3.
    selection.regulators.push_back(static_cast<int>(found - variables.names.begin()) + 1);
  }
  const ExportPaths paths = exportPathsFor(prefix);
  const std::filesystem::path outputs[] = {paths.edgeList, paths.sif, paths.graphml};
  // Lists what the export has read, or looked for, beside the data file. The check gets these
  // together with the three targets before the first write, so a refusal leaves no export half
  // done.
  const std::filesystem::path inputs[] = {readFrom, deviation.path, support.path, stability.path,
                                          options.dataFile};
  if (auto status = checkOutputTargets(outputs, inputs); !status.ok) {
    return fail(status.message, exitBadInput);
  }
  // A null pointer tells the writer that the folder had no such figures, and the matching columns
  // are then left out.
  if (auto status = writeNetworkExports(prefix, network.weights, variables, selection,
                                        deviation.found ? &deviation.deviation : nullptr,
                                        support.found ? &support.values : nullptr,
                                        stability.found ? &stability.values : nullptr);
      !status.ok) {
    return fail(status.message, exitFailure);
  }
  // Selects again with the same weights, gene count and selection that the writer was given, so
  // the number printed is that of the links after the threshold, regulator and top limits.
  // Changing the selection between the two calls would make them disagree.
  std::cout << "Links kept: "
            << selectLinks(network.weights, variables.geneCount, selection).size()
            << " (|weight| >= " << options.threshold
            << (selection.excludeSelf ? ", no self-links" : "")
            << (selection.regulators.empty() ? "" : ", from the regulators given")
            << (selection.topN > 0 ? ", the first " + std::to_string(selection.topN) : "")
            << "; links into input rows are never listed)\n";
  if (deviation.found) {
    std::cout << "Deviation and confidence of each link from " << deviation.path.string() << '\n';
  } else {
    std::cout << "No deviation or confidence columns: " << deviation.path.string()
              << " does not exist (runs of earlier versions do not write it)\n";
  }
  if (support.found) {
    std::cout << "Support of each link across the " << support.timeCourses << " time courses from "
              << support.path.string() << '\n';
  }
  if (stability.found) {
    std::cout << "Leave-one-out stability of each link from " << stability.path.string() << '\n';
  }
  std::cout << "Wrote " << paths.edgeList.string() << ", " << paths.sif.string() << ", "
            << paths.graphml.string() << '\n';
  return exitSuccess;
}

}  // namespace

// The parser stores pointers to the fields of options and fills them after this function has
// returned, so the struct is shared: the runner's copy of the pointer keeps it alive. The runner
// must be called after parsing, or it sees the defaults.
CommandRunner addExportCommand(CLI::App& app) {
  auto options = std::make_shared<ExportOptions>();
  CLI::App* command = app.add_subcommand(
      "export", "Write a run's network (GRN.dat) as an edge list, SIF and GraphML");
  command->footer(
      "Links are kept where the weight is not zero and |weight| reaches the threshold; a "
      "variable's link to itself is left out unless --include-self is given, and links into input "
      "rows (which have no regulators) are never listed. The edge "
      "list has the columns source, target, weight, sign, rank (by |weight|, or with --rank-by "
      "confidence by confidence and then |weight|, ties sharing a rank) and kind (gene or input: "
      "the source's), then, when the folder holds the run's GRN.deviation.tsv, deviation (how far "
      "the "
      "datasets disagree with the consensus on the link) and confidence (|weight| / deviation; "
      "inf where the deviation is 0 or below 1e-12 of |weight|: every dataset agreeing, up to "
      "rounding), then support (the number of "
      "time courses that support the link, from GRN.timecourses.tsv; NA for a link the run did "
      "not list) and stability (from GRN.stability.tsv, written by infer --stability) when the "
      "folder holds those files. The weights are read from "
      "GRN.tsv (full precision) when the folder holds one, from GRN.dat otherwise; there a field "
      "of asterisks (a weight too large for its ten characters) stops the export unless "
      "--unreadable zero is given.");
  command->add_option("RESULTDIR", options->resultDirectory, "Folder holding the run's GRN.tsv or GRN.dat")
      ->required()
      ->check(CLI::ExistingDirectory);
  // The parser only insists that a value is given; runExport checks the file itself, so that its
  // own messages are shown.
  command
      ->add_option("--data", options->dataFile,
                   "The run's data file, for the names of the genes and input rows")
      ->required();
  command->add_option("--threshold", options->threshold, "Smallest |weight| that is a link")
      ->capture_default_str();
  command->add_option("-o,--output", options->output,
                      "Prefix of the written files (default: RESULTDIR/GRN, giving GRN.edges.tsv, "
                      "GRN.sif and GRN.graphml)");
  command->add_option("--unreadable", options->unreadable,
                      "What to do with a field that holds no number: fail, or read it as zero")
      ->check(CLI::IsMember({"fail", "zero"}))
      ->capture_default_str();
  command->add_option("--top", options->top,
                      "Write only the first N links of the ranking (default: all)")
      ->check(CLI::PositiveNumber);
  command->add_flag("--include-self", options->includeSelf,
                    "List a variable's link to itself too (left out by default)");
  command->add_option("--regulators", options->regulators,
                      "Only links from these variables (names, comma-separated)")
      ->delimiter(',');
  // runExport takes any word but "confidence" as ranking by weight, so this list of allowed words
  // is what catches a misspelling.
  command->add_option("--rank-by", options->rankBy,
                      "Rank by |weight| or by confidence (ties broken by |weight|; needs the "
                      "run's GRN.deviation.tsv)")
      ->check(CLI::IsMember({"weight", "confidence"}))
      ->capture_default_str();
  return [options] { return runExport(*options); };
}

}  // namespace kintrace::cli
