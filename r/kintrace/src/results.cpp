// A run's results from R: the ranked links and confidences of the export, the support of each
// link, the scores of the evaluate command, the run record and the tables a run leaves.
#include <Rcpp.h>

#include <algorithm>
#include <optional>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "embedding/result_files.h"
#include "engine/link_support.h"
#include "engine_failure.h"
#include "interchange/labelled_matrix.h"
#include "interchange/link_confidence.h"
#include "interchange/network_evaluation.h"
#include "interchange/network_export.h"
#include "interchange/run_link_tables.h"
#include "output/file_formats.h"
#include "r_conversion.h"

namespace kintrace::r {

namespace {

Rcpp::DataFrame curvePoints(const std::vector<interchange::CurvePoint>& curve, const char* x,
                            const char* y) {
  std::vector<double> xs;
  std::vector<double> ys;
  for (const interchange::CurvePoint& point : curve) {
    xs.push_back(point.x);
    ys.push_back(point.y);
  }
  return Rcpp::DataFrame::create(Rcpp::Named(x) = xs, Rcpp::Named(y) = ys);
}

// A JSON value as the R value jsonlite users would expect of it: objects as named lists, arrays
// of numbers, strings or booleans as vectors, other arrays as lists, null as NULL.
SEXP toR(const nlohmann::json& value) {
  using nlohmann::json;
  switch (value.type()) {
    case json::value_t::null: return R_NilValue;
    case json::value_t::boolean: return Rcpp::wrap(value.get<bool>());
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return Rcpp::wrap(value.get<double>());
    case json::value_t::string: return Rcpp::wrap(value.get<std::string>());
    case json::value_t::object: {
      Rcpp::List list(value.size());
      Rcpp::CharacterVector names(value.size());
      R_xlen_t i = 0;
      for (const auto& [key, item] : value.items()) {
        names[i] = key;
        list[i] = toR(item);
        ++i;
      }
      list.attr("names") = names;
      return list;
    }
    case json::value_t::array: {
      const auto all = [&](auto test) {
        return !value.empty() && std::all_of(value.begin(), value.end(), test);
      };
      if (all([](const json& item) { return item.is_number(); })) {
        std::vector<double> numbers;
        for (const json& item : value) numbers.push_back(item.get<double>());
        return Rcpp::wrap(numbers);
      }
      if (all([](const json& item) { return item.is_string(); })) {
        return Rcpp::wrap(value.get<std::vector<std::string>>());
      }
      if (all([](const json& item) { return item.is_boolean(); })) {
        return Rcpp::wrap(value.get<std::vector<bool>>());
      }
      Rcpp::List list(value.size());
      R_xlen_t i = 0;
      for (const json& item : value) list[i++] = toR(item);
      return list;
    }
    default: return R_NilValue;
  }
}

// `links` as list(source, target (1-based), weight, rank).
Rcpp::List linkList(const std::vector<interchange::RankedLink>& links) {
  const auto count = static_cast<R_xlen_t>(links.size());
  Rcpp::IntegerVector sources(count), targets(count), ranks(count);
  Rcpp::NumericVector weights(count);
  for (R_xlen_t l = 0; l < count; ++l) {
    const interchange::RankedLink& link = links[static_cast<std::size_t>(l)];
    sources[l] = link.source;
    targets[l] = link.target;
    weights[l] = link.weight;
    ranks[l] = link.rank;
  }
  return Rcpp::List::create(Rcpp::Named("source") = sources, Rcpp::Named("target") = targets,
                            Rcpp::Named("weight") = weights, Rcpp::Named("rank") = ranks);
}

}  // namespace

}  // namespace kintrace::r

using namespace kintrace;
using namespace kintrace::r;
using namespace kintrace::interchange;

// The links of `network` that edges() lists (selectLinks, as the export selects them):
// list(source, target (1-based), weight, rank). `regulators` are 1-based variables (empty: all);
// `confidence`, when not NULL, ranks by confidence and then |weight|.
// [[Rcpp::export(.kt_selected_links)]]
Rcpp::List kt_selected_links(const Rcpp::NumericMatrix& network, int geneCount, double threshold,
                             bool excludeSelf, const std::vector<int>& regulators, int topN,
                             SEXP confidence) {
  const Matrix weights = toMatrix(network, "network", true);
  LinkSelection selection;
  selection.threshold = threshold;
  selection.excludeSelf = excludeSelf;
  selection.regulators = regulators;
  selection.topN = static_cast<std::size_t>(topN);
  Matrix confidences;
  if (!Rf_isNull(confidence)) {
    confidences = toMatrix(Rcpp::NumericMatrix(confidence), "confidence", true);
    selection.order = LinkOrder::Confidence;
  }
  return linkList(selectLinks(weights, geneCount, selection,
                              Rf_isNull(confidence) ? nullptr : &confidences));
}

// Per link, |weight| / deviation as the export writes it.
// [[Rcpp::export(.kt_link_confidences)]]
Rcpp::NumericMatrix kt_link_confidences(const Rcpp::NumericMatrix& network,
                                        const Rcpp::NumericMatrix& deviation) {
  const Matrix weights = toMatrix(network, "network", true);
  const Matrix deviations = toMatrix(deviation, "deviation", true);
  if (deviations.rows() != weights.rows()) {
    Rcpp::stop("deviation: expected the shape of the network");
  }
  return toRMatrix(linkConfidences(weights, deviations));
}

// Per link of `network`, how many of `datasetNetworks` keep it (the rule of GRN.timecourses.tsv's
// support column).
// [[Rcpp::export(.kt_link_support)]]
Rcpp::IntegerMatrix kt_link_support(const Rcpp::NumericMatrix& network,
                                    const Rcpp::List& datasetNetworks, double threshold) {
  const Matrix weights = toMatrix(network, "network", true);
  std::vector<Matrix> networks;
  std::vector<std::span<const double>> views;
  networks.reserve(static_cast<std::size_t>(datasetNetworks.size()));
  for (R_xlen_t k = 0; k < datasetNetworks.size(); ++k) {
    networks.push_back(
        toMatrix(Rcpp::NumericMatrix(VECTOR_ELT(datasetNetworks, k)), "dataset network", true));
    if (networks.back().rows() != weights.rows()) {
      Rcpp::stop("dataset network: expected the shape of the network");
    }
    views.push_back(networks.back().values());
  }
  const std::vector<int> counts = linkSupport(weights.values(), views, threshold);
  Rcpp::IntegerMatrix result(weights.rows(), weights.columns());
  std::copy(counts.begin(), counts.end(), result.begin());
  return result;
}

// Scores `network` against the gold standard as the evaluate command does. `gold` is a path
// (character) or a table (see toTable) of the gold matrix; `names`, when not NULL, finds the gold
// genes among the network's variables by name; `ranking`, when not NULL, ranks the pairs instead
// of |weight|.
// [[Rcpp::export(.kt_evaluate)]]
SEXP kt_evaluate(const Rcpp::NumericMatrix& network, SEXP names, SEXP gold, double threshold,
                 SEXP ranking) {
  const Matrix weights = toMatrix(network, "network", true);
  std::vector<std::string> networkNames;
  if (!Rf_isNull(names)) networkNames = Rcpp::as<std::vector<std::string>>(names);
  Matrix scores;
  if (!Rf_isNull(ranking)) scores = toMatrix(Rcpp::NumericMatrix(ranking), "ranking", true);
  std::optional<DelimitedTable> goldTable;
  if (!Rf_isString(gold)) goldTable = toTable(Rcpp::List(gold));
  return reportingFailures([&]() -> SEXP {
    GoldStandard standard;
    std::string goldName;
    if (!goldTable) {
      goldName = Rcpp::as<std::string>(gold);
      throwIfFailed(readGoldStandard(goldName, standard));
    } else {
      goldName = goldTable->sourceName;
      LabelledMatrix matrix;
      throwIfFailed(readLabelledMatrix(*goldTable, matrix));
      throwIfFailed(goldStandardFromMatrix(matrix, goldName, standard));
    }
    NetworkEvaluation evaluation;
    if (Status status = evaluateNetwork(weights, standard, threshold,
                                        Rf_isNull(names) ? nullptr : &networkNames, evaluation,
                                        Rf_isNull(ranking) ? nullptr : &scores);
        !status.ok()) {
      throw StatusFailure(Status::badDataFile(goldName + ": " + status.message()));
    }
    return Rcpp::List::create(
        Rcpp::Named("auroc") = evaluation.ranking.auroc,
        Rcpp::Named("aupr") = evaluation.ranking.aupr,
        Rcpp::Named("gene_count") = evaluation.geneCount,
        Rcpp::Named("pair_count") = evaluation.pairCount,
        Rcpp::Named("true_link_count") = evaluation.trueLinkCount,
        Rcpp::Named("ignored_gold_self_links") = evaluation.ignoredGoldSelfLinks,
        Rcpp::Named("kept_link_count") = evaluation.keptLinkCount,
        Rcpp::Named("kept_true_link_count") = evaluation.keptTrueLinkCount,
        Rcpp::Named("precision") = evaluation.precision,
        Rcpp::Named("recall") = evaluation.recall,
        Rcpp::Named("signed_gold") = evaluation.signedGold,
        Rcpp::Named("right_sign_count") = evaluation.rightSignCount,
        Rcpp::Named("roc") = curvePoints(evaluation.ranking.roc, "false_positive_rate",
                                         "true_positive_rate"),
        Rcpp::Named("pr") = curvePoints(evaluation.ranking.pr, "recall", "precision"));
  });
}

// The leave-one-out stability a run with stability wrote beside `networkFile` (GRN.stability.tsv):
// the N x N shares, NULL when there is no such file, or a failure list.
// [[Rcpp::export(.kt_read_link_stability)]]
SEXP kt_read_link_stability(const std::string& networkFile, int n) {
  return reportingFailures([&]() -> SEXP {
    RunLinkFigures stability;
    throwIfFailed(readRunLinkStability(networkFile, n, {}, stability));
    if (!stability.found) return R_NilValue;
    return toRMatrix(stability.values);
  });
}

// The files `names` of the results folder `folder` as raw vectors by name, read as the folder's run
// record vouches for them (see readRunFiles), or a failure list.
// [[Rcpp::export(.kt_read_run_files)]]
SEXP kt_read_run_files(const std::string& folder, const std::vector<std::string>& names) {
  return reportingFailures([&]() -> SEXP {
    std::vector<std::pair<std::string, std::string>> read;
    throwIfFailed(embedding::readRunFiles(folder, names, read));
    Rcpp::List files(static_cast<R_xlen_t>(read.size()));
    Rcpp::CharacterVector fileNames(static_cast<R_xlen_t>(read.size()));
    for (std::size_t f = 0; f < read.size(); ++f) {
      const std::string& text = read[f].second;
      Rcpp::RawVector bytes(text.begin(), text.end());
      files[static_cast<R_xlen_t>(f)] = bytes;
      fileNames[static_cast<R_xlen_t>(f)] = read[f].first;
    }
    files.attr("names") = fileNames;
    return files;
  });
}

// The result-file table of the engine: each file's name and when a run writes it ("always", "on
// request", "record"), in the order run.json lists the files, then run.json itself.
// [[Rcpp::export(.kt_result_file_table)]]
Rcpp::DataFrame kt_result_file_table() {
  Rcpp::CharacterVector names;
  Rcpp::CharacterVector when;
  for (const char* name : resultFileNames) {
    names.push_back(name);
    when.push_back(resultFileWhen(name));
  }
  names.push_back(runRecordFileName);
  when.push_back(resultFileWhen(runRecordFileName));
  return Rcpp::DataFrame::create(Rcpp::Named("name") = names, Rcpp::Named("when") = when,
                                 Rcpp::Named("stringsAsFactors") = false);
}

// The run record (run.json) as nested R lists.
// [[Rcpp::export(.kt_parse_run_record)]]
SEXP kt_parse_run_record(const std::string& text) {
  const nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
  if (record.is_discarded()) Rcpp::stop("run.json: not a JSON document");
  return toR(record);
}

// Puts a run's files (name, bytes) into `folder` the way a run does (see writeResultFiles).
// [[Rcpp::export(.kt_write_result_files)]]
SEXP kt_write_result_files(const std::string& folder, const Rcpp::List& files,
                           const std::string& logName) {
  const Rcpp::CharacterVector names(Rf_getAttrib(files, R_NamesSymbol));
  std::vector<std::pair<std::string, std::string>> contents;
  for (R_xlen_t f = 0; f < files.size(); ++f) {
    const Rcpp::RawVector bytes(VECTOR_ELT(files, f));
    contents.emplace_back(Rcpp::as<std::string>(names[f]),
                          std::string(bytes.begin(), bytes.end()));
  }
  return reportingFailures([&]() -> SEXP {
    throwIfFailed(embedding::writeResultFiles(folder, contents, logName));
    return R_NilValue;
  });
}
