// The final network in the run log and the result files, its link count and how far the
// datasets still disagree with the consensus.
#include "engine/report_results.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/link_support.h"
#include "engine/run_observer.h"
#include "engine/stage_reporter.h"
#include "output/graph_file.h"
#include "output/matrix_files.h"
#include "output/network_table_file.h"
#include "output/time_course_table_file.h"

namespace kintrace {

// Counts by exclusion: the entries below the threshold are taken from the geneCount by geneCount
// block, diagonal included. The comparison is strict, so a link exactly at the threshold counts,
// and a threshold of 0 excludes nothing, not even zero entries. With 3 genes and 2 small entries
// the count is 9 - 2 = 7. Row and column numbers start at 1, and the inner loop runs down a
// column, which is contiguous in storage.
LinkCount countNonZeroLinks(const Matrix& network, int geneCount, double threshold) {
  int small = 0;
  for (int j = 1; j <= geneCount; ++j) {
    for (int i = 1; i <= geneCount; ++i) {
      if (std::fabs(network(i, j)) < threshold) {
        ++small;
      }
    }
  }
  const double n = network.rows();
  LinkCount result;
  result.count = geneCount * geneCount - small;
  result.fraction = static_cast<float>(1.0 - static_cast<double>(small) / (n * n));
  return result;
}

// For each link, the weighted squared distances of the datasets from the consensus are averaged
// over the number of datasets, not over the sum of the weights. A consensus of 2 with dataset
// values 1 and 4 and weights of 1 gives a variance of (1 + 4) / 2 = 2.5 and a deviation of about
// 1.58. Both output matrices are replaced, whatever they held before, and weights needs at least
// one entry per network.
Confidence evaluateConfidence(const Matrix& consensus, std::span<const Matrix> networks,
                              std::span<const double> weights, Matrix& variance,
                              Matrix& deviation) {
  const int n = consensus.rows();
  const int k = static_cast<int>(networks.size());
  variance = Matrix(n, n);
  deviation = Matrix(n, n);
  double varianceSum = 0.0;
  double deviationSum = 0.0;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      for (int d = 0; d < k; ++d) {
        const double difference = consensus(i, j) - networks[static_cast<std::size_t>(d)](i, j);
        variance(i, j) += weights[static_cast<std::size_t>(d)] * (difference * difference) / k;
      }
      // The root is taken per link once its sum over the datasets is complete, so the mean
      // deviation returned is a mean of roots and in general not the root of the mean variance.
      deviation(i, j) = std::sqrt(variance(i, j));
      deviationSum += deviation(i, j);
      varianceSum += variance(i, j);
    }
  }
  // The conversion comes first so that the product is formed in double and cannot overflow an int.
  const double entries = static_cast<double>(n) * n;
  return {varianceSum / entries, deviationSum / entries};
}

// Logs the final network and its figures, shows the results to the observer, then writes the files
// one after another. The observer is called before any file is written, so it gets the results
// even when writing fails later.
Status reportResults(const JointResult& joint, const Matrix& coexpression,
                     std::span<const double> weights,
                     const std::vector<std::string>& names, int geneCount,
                     const InferenceParameters& parameters, RunContext& context, int& linkCount) {
  const Matrix& network = joint.finalNetwork;
  const int n = network.rows();
  // GRN.dot keeps the padded short names; the tables carry the full ones.
  std::vector<std::string> tableNames(context.fullNames.begin(), context.fullNames.end());
  if (tableNames.empty()) {
    for (const std::string& name : names) {
      // Cuts the padding: "AB  " has its last non-space at 1, so 2 characters stay. For a name of
      // spaces only, npos + 1 wraps to 0 and the result is empty.
      tableNames.push_back(name.substr(0, name.find_last_not_of(' ') + 1));
    }
  }

  StageReporter(context.observer, StageProgress::Stage::FinalFigures, 1).report(0);
  context.log.logFinalNetworkHeading();
  context.log.logFinalNetworkRows(network.values(), n, context.threadCount);

  const LinkCount links = countNonZeroLinks(network, geneCount, parameters.linkStrengthThreshold);
  context.log.logNonZeroCount(links.count, links.fraction);
  // Set ahead of the file writing, so the caller has the count even if a file then fails.
  linkCount = links.count;

  Matrix variance;
  Matrix deviation;
  // first() requires weights to hold at least as many entries as there are dataset networks;
  // further ones are ignored.
  const Confidence confidence =
      evaluateConfidence(joint.consensusNetwork, joint.datasetNetworks,
                         weights.first(joint.datasetNetworks.size()), variance, deviation);
  context.log.logConfidence(confidence.meanVariance, confidence.meanDeviation);
  // Only the variances' mean is reported; the deviations go to the observer and a file.
  variance.release();
  // These are views into joint, not copies, and serve the observer, the support count and the time
  // course table alike.
  std::vector<std::span<const double>> datasetNetworks;
  datasetNetworks.reserve(joint.datasetNetworks.size());
  for (const Matrix& datasetNetwork : joint.datasetNetworks) {
    datasetNetworks.push_back(datasetNetwork.values());
  }
  if (context.observer != nullptr) {
    // The deviations and table names belong to this call, so an observer that needs them after the
    // run has to keep its own copy.
    context.observer->onResults({.geneCount = geneCount,
                                 .variableCount = n,
                                 .names = names,
                                 .fullNames = tableNames,
                                 .finalNetwork = network.values(),
                                 .linkDeviation = deviation.values(),
                                 .datasetNetworks = datasetNetworks,
                                 .coexpression = coexpression.values()});
  }

  // The 5 is the number of files written below, and each report gives how many are already
  // finished, 0 to 4. Another file needs both a higher total and its own step.
  StageReporter writing(context.observer, StageProgress::Stage::Writing, 5);
  writing.report(0, "GRN.dat");
  WriteStatus status = writeNetworkMatrixFile(context.outputDirectory, network.values(), n,
                                                context.threadCount);
  // Each later step runs only while the status is still ok, so the first failure skips the
  // remaining files and is the one returned.
  if (status.ok) {
    writing.report(1, "GRN.dot");
    status = writeNetworkGraphFile(context.outputDirectory, names, network.values(), n,
                                   parameters.linkStrengthThreshold, context.threadCount);
  }
  if (status.ok) {
    // GRN.dat's fixed fields cannot hold a link of magnitude 100 or more; this file keeps every
    // value in full.
    writing.report(2, "GRN.tsv");
    status = writeNetworkTableFile(context.outputDirectory, tableNames, network.values(), n,
                                   context.threadCount);
  }
  if (status.ok) {
    // The per-link disagreement behind the logged mean, for ranking links by confidence later.
    writing.report(3, "GRN.deviation.tsv");
    status = writeLinkDeviationFile(context.outputDirectory, tableNames, deviation.values(), n,
                                    context.threadCount);
  }
  if (status.ok) {
    // Which time courses back each link, with each one's own value for it.
    writing.report(4, "GRN.timecourses.tsv");
    std::vector<std::string> headings;
    for (std::size_t k = 0; k < datasetNetworks.size(); ++k) {
      // courseHeadings may be shorter than the list of networks or hold empty entries; such a
      // course gets a heading made from its number, counted from 1.
      const bool named = k < context.courseHeadings.size() && !context.courseHeadings[k].empty();
      headings.push_back(named ? context.courseHeadings[k]
                               : timeCourseHeading(static_cast<int>(k) + 1, ""));
    }
    // Uses the same threshold as the link count above, so that the log and the table agree on what
    // counts as a link.
    const std::vector<int> support =
        linkSupport(network.values(), datasetNetworks, parameters.linkStrengthThreshold);
    status = writeTimeCourseTableFile(context.outputDirectory,
                                      {.n = n,
                                       .names = tableNames,
                                       .courseHeadings = headings,
                                       .finalNetwork = network.values(),
                                       .courseNetworks = datasetNetworks,
                                       .support = support,
                                       .linkThreshold = parameters.linkStrengthThreshold,
                                       .allLinks = context.allLinks},
                                      context.threadCount);
  }
  if (!status.ok) return Status::fromWrite(status);
  // With every file written, a failure of the run log still makes the whole call fail.
  return Status::fromWrite(context.log.status());
}

}  // namespace kintrace
