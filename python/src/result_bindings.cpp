// A run's results from Python: the ranked links and confidences of the export, the scores of the
// evaluate command, and writing a run's files into a folder.
#include <pybind11/stl.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "array_conversion.h"
#include "output/file_formats.h"
#include "engine/link_support.h"
#include "bindings.h"
#include "embedding/result_files.h"
#include "interchange/labelled_matrix.h"
#include "interchange/link_confidence.h"
#include "interchange/network_evaluation.h"
#include "interchange/network_export.h"
#include "status_error.h"

namespace kintrace::python {

namespace {

using namespace kintrace::interchange;

// The kept links of `network` in the export's order: a dict of NumPy arrays "source", "target"
// (0-based), "weight" and "rank".
py::dict rankedLinksOf(const FortranArray& network, double threshold) {
  const Matrix weights = toFiniteMatrix(network, "network");
  const std::vector<RankedLink> links = rankedLinks(weights, threshold);
  py::array_t<int> sources(static_cast<py::ssize_t>(links.size()));
  py::array_t<int> targets(static_cast<py::ssize_t>(links.size()));
  py::array_t<double> linkWeights(static_cast<py::ssize_t>(links.size()));
  py::array_t<int> ranks(static_cast<py::ssize_t>(links.size()));
  for (std::size_t l = 0; l < links.size(); ++l) {
    sources.mutable_at(l) = links[l].source - 1;
    targets.mutable_at(l) = links[l].target - 1;
    linkWeights.mutable_at(l) = links[l].weight;
    ranks.mutable_at(l) = links[l].rank;
  }
  py::dict result;
  result["source"] = sources;
  result["target"] = targets;
  result["weight"] = linkWeights;
  result["rank"] = ranks;
  return result;
}

// The links of `network` that Run.edges lists (selectLinks): a dict of NumPy arrays "source",
// "target" (0-based), "weight" and "rank". `regulators` are 0-based variables (empty: all);
// `confidence`, when not None, ranks by confidence and then |weight|.
py::dict selectedLinksOf(const FortranArray& network, int geneCount, double threshold,
                         bool excludeSelf, const std::vector<int>& regulators, std::size_t topN,
                         const py::object& confidence) {
  const Matrix weights = toMatrix(network, "network", true);
  Matrix confidences;
  LinkSelection selection;
  selection.threshold = threshold;
  selection.excludeSelf = excludeSelf;
  selection.topN = topN;
  for (const int v : regulators) selection.regulators.push_back(v + 1);
  if (!confidence.is_none()) {
    confidences = toMatrix(confidence.cast<FortranArray>(), "confidence", true);
    selection.order = LinkOrder::Confidence;
  }
  std::vector<RankedLink> links;
  {
    py::gil_scoped_release release;
    links = selectLinks(weights, geneCount, selection,
                        confidence.is_none() ? nullptr : &confidences);
  }
  const auto count = static_cast<py::ssize_t>(links.size());
  py::array_t<int> sources(count), targets(count), ranks(count);
  py::array_t<double> linkWeights(count);
  int* source = sources.mutable_data();
  int* target = targets.mutable_data();
  int* rank = ranks.mutable_data();
  double* weight = linkWeights.mutable_data();
  for (std::size_t l = 0; l < links.size(); ++l) {
    source[l] = links[l].source - 1;
    target[l] = links[l].target - 1;
    rank[l] = links[l].rank;
    weight[l] = links[l].weight;
  }
  py::dict result;
  result["source"] = sources;
  result["target"] = targets;
  result["weight"] = linkWeights;
  result["rank"] = ranks;
  return result;
}

py::array_t<double> linkConfidencesOf(const FortranArray& network, const FortranArray& deviation) {
  const Matrix weights = toFiniteMatrix(network, "network");
  const Matrix deviations = toMatrix(deviation, "deviation", true);
  if (deviations.rows() != weights.rows()) {
    throw py::value_error("deviation: expected the shape of the network");
  }
  return toArray(linkConfidences(weights, deviations));
}

// Per link of `network`, how many of `datasetNetworks` keep it (the rule of GRN.timecourses.tsv's
// support column): an n x n array of counts.
py::array_t<int> linkSupportOf(const FortranArray& network,
                               const std::vector<FortranArray>& datasetNetworks, double threshold) {
  const Matrix weights = toFiniteMatrix(network, "network");
  std::vector<Matrix> networks;
  std::vector<std::span<const double>> views;
  networks.reserve(datasetNetworks.size());
  for (const FortranArray& datasetNetwork : datasetNetworks) {
    networks.push_back(toFiniteMatrix(datasetNetwork, "dataset network"));
    if (networks.back().rows() != weights.rows()) {
      throw py::value_error("dataset network: expected the shape of the network");
    }
    views.push_back(networks.back().values());
  }
  const std::vector<int> counts = linkSupport(weights.values(), views, threshold);
  const py::ssize_t n = weights.rows();
  py::array_t<int> result({n, n});
  for (py::ssize_t j = 0; j < n; ++j) {
    for (py::ssize_t i = 0; i < n; ++i) {
      result.mutable_at(i, j) = counts[static_cast<std::size_t>(j * n + i)];
    }
  }
  return result;
}

py::list curvePoints(const std::vector<CurvePoint>& curve) {
  py::list points;
  for (const CurvePoint& point : curve) points.append(py::make_tuple(point.x, point.y));
  return points;
}

// Scores `network` against the gold standard as the evaluate command does. `gold` is a path or a
// table (see toTable) of the gold matrix; `names`, when not None, finds the gold genes among the
// network's variables by name; `ranking`, when not None, ranks the pairs instead of |weight|.
py::dict evaluate(const FortranArray& network, const py::object& names, const py::object& gold,
                  double threshold, const py::object& ranking) {
  const Matrix weights = toFiniteMatrix(network, "network");
  GoldStandard standard;
  std::string goldName;
  if (py::isinstance<py::str>(gold)) {
    goldName = gold.cast<std::string>();
    throwIfFailed(readGoldStandard(goldName, standard));
  } else {
    const DelimitedTable table = toTable(gold.cast<py::tuple>());
    goldName = table.sourceName;
    LabelledMatrix matrix;
    throwIfFailed(readLabelledMatrix(table, matrix));
    throwIfFailed(goldStandardFromMatrix(matrix, goldName, standard));
  }
  std::vector<std::string> networkNames;
  if (!names.is_none()) networkNames = names.cast<std::vector<std::string>>();
  Matrix scores;
  if (!ranking.is_none()) {
    scores = toMatrix(ranking.cast<FortranArray>(), "ranking", true);
    for (const double score : scores.values()) {
      if (std::isnan(score)) throw py::value_error("ranking: a score is NaN, expected numbers");
    }
  }
  NetworkEvaluation evaluation;
  if (Status status = evaluateNetwork(weights, standard, threshold,
                                      names.is_none() ? nullptr : &networkNames, evaluation,
                                      ranking.is_none() ? nullptr : &scores);
      !status.ok()) {
    throw StatusFailure(Status::badDataFile(goldName + ": " + status.message()));
  }
  py::dict result;
  result["gene_count"] = evaluation.geneCount;
  result["pair_count"] = evaluation.pairCount;
  result["true_link_count"] = evaluation.trueLinkCount;
  result["ignored_gold_self_links"] = evaluation.ignoredGoldSelfLinks;
  result["auroc"] = evaluation.ranking.auroc;
  result["aupr"] = evaluation.ranking.aupr;
  result["positives"] = evaluation.ranking.positives;
  result["negatives"] = evaluation.ranking.negatives;
  result["roc"] = curvePoints(evaluation.ranking.roc);
  result["pr"] = curvePoints(evaluation.ranking.pr);
  result["kept_link_count"] = evaluation.keptLinkCount;
  result["kept_true_link_count"] = evaluation.keptTrueLinkCount;
  result["precision"] = evaluation.precision;
  result["recall"] = evaluation.recall;
  result["signed_gold"] = evaluation.signedGold;
  result["right_sign_count"] = evaluation.rightSignCount;
  return result;
}

// Puts a run's files (name, bytes) into `folder` the way a run does: under the folder's lock
// (failing at once when another run holds it), staged, and renamed into place together, so that
// either all of them replace the earlier set or none does. `logName` names the run log among them.
void writeResultFiles(const std::string& folder,
                      const std::vector<std::pair<std::string, py::bytes>>& files,
                      const std::string& logName) {
  std::vector<std::pair<std::string, std::string>> contents;
  for (const auto& [name, bytes] : files) contents.emplace_back(name, std::string(bytes));
  Status written;
  {
    py::gil_scoped_release release;
    written = embedding::writeResultFiles(folder, contents, logName);
  }
  throwIfFailed(written);
}

// The files `names` of the results folder `folder` as bytes, by name, each read as the folder's
// run record vouches for it (a regular file only, never one the record does not list or that
// differs from it). Raises DataFileError naming the file otherwise.
py::dict readRunFiles(const std::string& folder, const std::vector<std::string>& names) {
  std::vector<std::pair<std::string, std::string>> read;
  Status status;
  {
    py::gil_scoped_release release;
    status = embedding::readRunFiles(folder, names, read);
  }
  throwIfFailed(status);
  py::dict files;
  for (const auto& [name, text] : read) files[py::str(name)] = py::bytes(text);
  return files;
}

}  // namespace

void addResultBindings(py::module_& module) {
  // The result-file table of output/file_formats.h: (name, when it is written) in the order run.json
  // lists the files, then run.json itself; the Python package builds its lists from it.
  py::list table;
  for (const char* name : resultFileNames) table.append(py::make_tuple(name, resultFileWhen(name)));
  table.append(py::make_tuple(runRecordFileName, resultFileWhen(runRecordFileName)));
  module.attr("result_file_table") = table;
  module.attr("link_stability_file") = linkStabilityFileName;
  module.attr("run_record_file") = runRecordFileName;
  module.def("ranked_links", &rankedLinksOf, py::arg("network"), py::arg("threshold"));
  module.def("selected_links", &selectedLinksOf, py::arg("network"), py::arg("gene_count"),
             py::arg("threshold"), py::arg("exclude_self"), py::arg("regulators"),
             py::arg("top_n"), py::arg("confidence"));
  module.def("link_support", &linkSupportOf, py::arg("network"), py::arg("dataset_networks"),
             py::arg("threshold"));
  module.def("link_confidences", &linkConfidencesOf, py::arg("network"), py::arg("deviation"));
  module.def("evaluate", &evaluate, py::arg("network"), py::arg("names"), py::arg("gold"),
             py::arg("threshold"), py::arg("ranking"));
  module.def("read_run_files", &readRunFiles, py::arg("folder"), py::arg("names"));
  module.def("write_result_files", &writeResultFiles, py::arg("folder"), py::arg("files"),
             py::arg("log_name"));
}

}  // namespace kintrace::python
