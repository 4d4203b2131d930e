// The evaluate subcommand: scores a network against a known (gold-standard) network.
#include <cmath>
#include <cstdio>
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
#include "interchange/curve_plots.h"
#include "interchange/link_confidence.h"
#include "interchange/results_folder_reader.h"
#include "interchange/run_link_tables.h"
#include "interchange/network_evaluation.h"
#include "interchange/network_matrix_reader.h"
#include "output/replace_target.h"
#include "output/number_text.h"
#include "output/whole_file.h"

namespace kintrace::cli {

namespace {

using namespace kintrace::interchange;

// The values of one command line: addEvaluateCommand binds each option to a field and runEvaluate
// reads them after parsing. The initial values double as the defaults shown in the help, and an
// empty dataFile or curves means that the option was not given.
struct EvaluateOptions {
  std::string network;
  std::string gold;
  // This is the default of the inference parameters, not the threshold a particular run used; a
  // run made with another one needs --threshold to be scored on the same links.
  double threshold = InferenceParameters{}.linkStrengthThreshold;
  std::string dataFile;  // optional: match gold genes to the network's variables by name
  std::string curves;    // optional prefix of the curve files
  std::string unreadable = "fail";
  std::string rankBy = "weight";
};

// Returns the status it is given, so that a caller can report and leave in one statement. Messages
// go to stderr, which keeps stdout to the name and value lines.
int fail(const std::string& message, int status) {
  std::cerr << "kintrace-cli: " << message << '\n';
  return status;
}

// NaN stands for a figure that has no value, such as the share of right signs when no true link
// was kept, and is shown as n/a.
std::string figure(double value) {
  if (std::isnan(value)) return "n/a";
  return fixedNumberText(value, 6);
}

// The curve files, in the order they are written.
constexpr const char* kCurveSuffixes[] = {".roc.tsv", ".pr.tsv", ".roc.svg", ".pr.svg"};

// Formats all four files in memory before the first is written, then stops at the first write that
// fails; the files written before that one stay on disk.
WriteStatus writeCurves(const std::string& prefix, const NetworkEvaluation& evaluation) {
  const RankingScores& ranking = evaluation.ranking;
  // The share of true links among the scored pairs, which is the precision a random ranking would
  // reach at any recall: 10 positives and 90 negatives put the chance line at 0.1. The cast makes
  // the division a floating-point one.
  const double prevalence = static_cast<double>(ranking.positives) /
                            (ranking.positives + ranking.negatives);
  struct CurveFile {
    const char* suffix;
    std::string contents;
  };
  // Suffixes are taken by index, so the order of kCurveSuffixes decides which contents go under
  // which name; a reordering there must be repeated here.
  const std::vector<CurveFile> files = {
      {kCurveSuffixes[0],
       formatCurveTable(ranking.roc, "false_positive_rate", "true_positive_rate")},
      {kCurveSuffixes[1], formatCurveTable(ranking.pr, "recall", "precision")},
      {kCurveSuffixes[2], formatCurveSvg(ranking.roc, "ROC curve (AUROC " + figure(ranking.auroc) + ")",
                                  "False positive rate", "True positive rate",
                                  ChanceLine::Diagonal, 0.0)},
      {kCurveSuffixes[3], formatCurveSvg(ranking.pr,
                                 "Precision-recall curve (AUPR " + figure(ranking.aupr) + ")",
                                 "Recall", "Precision", ChanceLine::Horizontal, prevalence)},
  };
  for (const CurveFile& file : files) {
    if (auto status = writeWholeFile(prefix + file.suffix, file.contents); !status.ok) {
      return status;
    }
  }
  return WriteStatus::success();
}

// Reads and checks every input before the first line of the report is printed. Each problem found
// up to then returns exitBadInput; only a curve file that cannot be written, after the report,
// returns exitFailure.
int runEvaluate(const EvaluateOptions& options) {
  // No comparison with NaN is true, so a NaN threshold would quietly keep no link at all, and plus
  // infinity would do the same for finite weights.
  if (!std::isfinite(options.threshold)) {
    return fail("--threshold: expected a finite number", exitBadInput);
  }
  const auto policy = options.unreadable == "zero" ? UnreadableFieldPolicy::TreatAsZero
                                                   : UnreadableFieldPolicy::Fail;
  NetworkMatrix network;
  std::filesystem::path readFrom;
  // readFrom receives the file that was really read, which can be the GRN.tsv beside the GRN.dat
  // that was named. The steps below look for the run's other files from readFrom, not from
  // options.network.
  if (auto status = readRunNetwork(options.network, policy, network, readFrom); !status.ok()) {
    return fail(status.message(), exitBadInput);
  }
  if (isResultFileName(readFrom.filename().string())) {
    // A bare file name such as GRN.tsv has an empty parent path, which stands for the current
    // folder.
    const std::filesystem::path folder =
        readFrom.parent_path().empty() ? std::filesystem::path(".") : readFrom.parent_path();
    if (const std::optional<std::string> note = uncheckedFolderNote(folder)) {
      std::cerr << "warning: " << *note << '\n';
    }
  }
  for (const std::string& warning : network.warnings) std::cerr << "warning: " << warning << '\n';
  // Holds the scores of whichever ranking other than weight was chosen, not only confidences. It
  // stays empty for a ranking by weight, where evaluateNetwork gets a null pointer instead.
  Matrix confidence;
  if (options.rankBy == "confidence") {
    RunLinkDeviation deviation;
    if (auto status =
            readRunLinkDeviation(readFrom, network.weights.rows(), network.names, deviation);
        !status.ok()) {
      return fail(status.message(), exitBadInput);
    }
    if (!deviation.note.empty()) std::cerr << "warning: " << deviation.note << '\n';
    // A missing file is reported through found rather than through the status, so that the message
    // can say which option needs it.
    if (!deviation.found) {
      return fail("--rank-by confidence needs the run's per-link deviations, " +
                      deviation.path.string() +
                      ", which does not exist (runs of earlier versions do not write it)",
                  exitBadInput);
    }
    // Confidence ties (every link whose courses agree has infinite confidence) are broken by
    // |weight|, as export and Python rank them.
    confidence = rankedByThenWeight(linkConfidences(network.weights, deviation.deviation),
                                    network.weights);
  } else if (options.rankBy == "stability" || options.rankBy == "support") {
    // Support and stability fill the same structure, so the checks after the two reads serve both.
    RunLinkFigures figures;
    const bool stability = options.rankBy == "stability";
    Status read = Status::success();
    if (stability) {
      // Like the deviations, stability is read with the network's size as well as its names, so it
      // does not need the names to be there; support does.
      read = readRunLinkStability(readFrom, network.weights.rows(), network.names, figures);
    } else if (network.names.empty()) {
      return fail("--rank-by support needs the run's GRN.tsv beside the network, for the names "
                  "that GRN.timecourses.tsv uses",
                  exitBadInput);
    } else {
      read = readRunLinkSupport(readFrom, network.names, figures);
    }
    if (!read.ok()) return fail(read.message(), exitBadInput);
    if (!figures.note.empty()) std::cerr << "warning: " << figures.note << '\n';
    if (!figures.found) {
      return fail("--rank-by " + options.rankBy + " needs " + figures.path.string() +
                      ", which does not exist" +
                      (stability ? " (infer writes it with --stability)"
                                 : " (runs of earlier versions do not write it)"),
                  exitBadInput);
    }
    // Of two links supported by 3 time courses each, with weights 0.5 and -0.8, the second ranks
    // first, since ties go by |weight|.
    confidence = rankedByThenWeight(figures.values, network.weights);
  }
  GoldStandard gold;
  if (auto status = readGoldStandard(options.gold, gold); !status.ok()) {
    return fail(status.message(), exitBadInput);
  }
  std::vector<std::string> names;
  if (!options.dataFile.empty()) {
    // The path is handed to two readers in turn, readDataFileHeader and readVariableLabels, and a
    // pipe could deliver its contents only once.
    if (std::optional<std::string> problem = regularFileProblem(options.dataFile)) {
      return fail(*problem, exitBadInput);
    }
    DataFileHeader header;
    if (Status status = readDataFileHeader(options.dataFile, header, DataFileKinds::regularOnly);
        !status.ok()) {
      return fail(status.message(), exitBadInput);
    }
    for (const std::string& warning : header.warnings) {
      std::cerr << "warning: " << warning << '\n';
    }
    // The names belong to the network's variables by position, so the counts must agree: a network
    // of 100 variables is refused with a data file that names 98.
    if (static_cast<int>(header.names.size()) != network.weights.rows()) {
      return fail(options.network + " holds " + std::to_string(network.weights.rows()) +
                      " variables, " + options.dataFile + " names " +
                      std::to_string(header.names.size()),
                  exitBadInput);
    }
    VariableLabels labels;
    if (Status status = readVariableLabels(options.dataFile, header, labels); !status.ok()) {
      return fail(status.message(), exitBadInput);
    }
    // Matching uses the full names from the labels; the header's own names serve for the count
    // above and for reading the labels.
    names = labels.fullNames;
  }
  if (!options.curves.empty()) {
    // Checked before anything is shown, so that a refused target leaves no half a report.
    std::vector<std::filesystem::path> outputs;
    for (const char* suffix : kCurveSuffixes) outputs.emplace_back(options.curves + suffix);
    // Both the network as named and the file really read are listed, because they can differ. The
    // deviation file is listed whatever the ranking.
    const std::vector<std::filesystem::path> inputs = {
        options.network, readFrom, readFrom.parent_path() / linkDeviationFileName, options.gold,
        options.dataFile};
    if (auto status = checkOutputTargets(outputs, inputs); !status.ok) {
      return fail(status.message, exitBadInput);
    }
  }
  // Without --data the gold genes are the network's first G variables, except for an edge list,
  // whose genes come in the order they first appear: those are found by the network table's
  // names, and a network without names cannot be matched to them.
  const std::vector<std::string>* matchByName = options.dataFile.empty() ? nullptr : &names;
  if (matchByName == nullptr && gold.fromEdgeList) {
    if (network.names.empty()) {
      return fail(options.gold + ": an edge list names its genes in no fixed order, and " +
                      options.network +
                      " names no variable: give the run's data file with --data, or a network "
                      "table (GRN.tsv) that names its variables",
                  exitBadInput);
    }
    // The pointer refers to a local of this function, either names or network.names, and is used
    // only in the call below.
    matchByName = &network.names;
  }
  NetworkEvaluation evaluation;
  // The ranking scores affect AUROC, AUPR and the curves alone. Links are kept by the threshold on
  // |weight|, so precision and recall are the same for every choice of --rank-by.
  if (auto status = evaluateNetwork(network.weights, gold, options.threshold, matchByName,
                                    evaluation,
                                    options.rankBy == "weight" ? nullptr : &confidence);
      !status.ok()) {
    return fail(options.gold + ": " + status.message(), exitBadInput);
  }
  if (evaluation.ignoredGoldSelfLinks > 0) {
    std::cerr << "warning: " << evaluation.ignoredGoldSelfLinks
              << " self-link(s) of the gold standard are left out (only links between distinct "
                 "genes are scored)\n";
  }

  // The threshold goes through the stream's default format of six significant digits, so
  // 0.0123456789 is shown as 0.0123457, while the scores go through figure.
  std::cout << "genes\t" << evaluation.geneCount << '\n'
            << "pairs\t" << evaluation.pairCount << '\n'
            << "true_links\t" << evaluation.trueLinkCount << '\n'
            << "ranked_by\t" << options.rankBy << '\n'
            << "AUROC\t" << figure(evaluation.ranking.auroc) << '\n'
            << "AUPR\t" << figure(evaluation.ranking.aupr) << '\n'
            << "threshold\t" << options.threshold << '\n'
            << "kept_links\t" << evaluation.keptLinkCount << '\n'
            << "kept_true_links\t" << evaluation.keptTrueLinkCount << '\n'
            << "precision\t" << figure(evaluation.precision) << '\n'
            << "recall\t" << figure(evaluation.recall) << '\n';
  if (evaluation.signedGold) {
    // With 8 true links kept and 6 of the right sign this is 0.75. With none kept there is nothing
    // to divide by, and the NaN is printed as n/a.
    const double fraction =
        evaluation.keptTrueLinkCount > 0
            ? static_cast<double>(evaluation.rightSignCount) / evaluation.keptTrueLinkCount
            : std::nan("");
    std::cout << "right_sign_links\t" << evaluation.rightSignCount << '\n'
              << "right_sign_fraction\t" << figure(fraction) << '\n';
  }
  // The report is already on stdout here, so a failed write costs the curves and the exit status
  // but not the scores.
  if (!options.curves.empty()) {
    if (auto status = writeCurves(options.curves, evaluation); !status.ok) {
      return fail(status.message, exitFailure);
    }
  }
  return exitSuccess;
}

}  // namespace

// The options live on the heap because add_option keeps references to the fields and fills them
// only when the command line is parsed, after this function has returned. The returned function
// shares ownership, so it must outlive the parsing.
CommandRunner addEvaluateCommand(CLI::App& app) {
  auto options = std::make_shared<EvaluateOptions>();
  CLI::App* command = app.add_subcommand(
      "evaluate", "Score a network (GRN.dat) against a gold-standard network: AUROC, AUPR, ...");
  command->footer(
      "The gold standard is a tab-separated G x G matrix under a header of gene names, rows = "
      "target, columns = regulator, 1/0 or signed -1/0/1, or a DREAM edge list without header "
      "(regulator, target, link). The gene block of the network (its first G variables, or the "
      "variables of the gold genes' names with --data; for an edge list, whose genes come in no "
      "fixed order, the names of --data or of the network table) is scored over "
      "all ordered pairs of distinct genes, ranked by |weight| (or, with --rank-by confidence, "
      "by |weight| / deviation, from the GRN.deviation.tsv beside the network file; a zero "
      "weight ranks last, a non-zero weight of zero deviation (or one below 1e-12 of it) first; with --rank-by support, by "
      "the number of time courses that support the link, from GRN.timecourses.tsv, links it "
      "does not list last; with --rank-by stability, by the leave-one-out share of "
      "GRN.stability.tsv; both break ties by |weight|); tied scores count as one "
      "group of unknown order. Precision and recall are those of the links kept (weight not "
      "zero and |weight| >= threshold); with a signed gold standard, right_sign_fraction is the "
      "share of kept true links whose weight has the right sign. Output: one 'name<TAB>value' "
      "line each.");
  command->add_option("NETWORK", options->network, "The network file: GRN.dat (GRN.tsv beside it is read instead when there) or a .tsv "
                      "network table")
      ->required();
  command->add_option("GOLD", options->gold, "The gold-standard matrix (TSV)")->required();
  command->add_option("--threshold", options->threshold, "Smallest |weight| that is a link")
      ->capture_default_str();
  command->add_option("--data", options->dataFile,
                      "The run's data file: find the gold genes among its names");
  command->add_option("--curves", options->curves,
                      "Write the ROC and precision-recall curves to PREFIX.roc.tsv, "
                      "PREFIX.pr.tsv, PREFIX.roc.svg and PREFIX.pr.svg");
  // runEvaluate compares this with zero only and takes anything else as fail; the check turns a
  // misspelt value into an error instead.
  command->add_option("--unreadable", options->unreadable,
                      "What to do with a network field that holds no number: fail, or read it "
                      "as zero")
      ->check(CLI::IsMember({"fail", "zero"}))
      ->capture_default_str();
  // The check matters to runEvaluate, which has no branch for an unknown name: it would load no
  // scores and still pass the empty matrix to evaluateNetwork as the ranking.
  command
      ->add_option("--rank-by", options->rankBy,
                   "Rank the pairs for AUROC and AUPR by weight (|weight|), by confidence "
                   "(|weight| / deviation; needs the run's GRN.deviation.tsv), by support "
                   "(GRN.timecourses.tsv) or by stability (GRN.stability.tsv); the last two "
                   "break ties by |weight|")
      ->check(CLI::IsMember({"weight", "confidence", "support", "stability"}))
      ->capture_default_str();
  return [options] { return runEvaluate(*options); };
}

}  // namespace kintrace::cli
