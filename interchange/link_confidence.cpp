// Per-link confidence: a run's weights against the deviations of its datasets from the consensus.
#include "interchange/link_confidence.h"

#include <cmath>
#include <limits>
#include <system_error>

#include "interchange/network_matrix_reader.h"
#include "interchange/results_folder_reader.h"
#include "interchange/number_cells.h"
#include "engine/text_input.h"
#include "output/network_table_file.h"
#include "output/number_text.h"

namespace kintrace::interchange {

// The loops run over the size of `weights`, so `deviation` must cover the same rows and columns.
// writeNetworkExports ranks links by this matrix when the order is by confidence.
Matrix linkConfidences(const Matrix& weights, const Matrix& deviation) {
  Matrix confidence(weights.rows(), weights.columns());
  for (int j = 1; j <= weights.columns(); ++j) {
    for (int i = 1; i <= weights.rows(); ++i) {
      confidence(i, j) = linkConfidence(weights(i, j), deviation(i, j));
    }
  }
  return confidence;
}

// `result` is reset and its path set before anything is read, so a caller can name the file
// whatever happens. `found` turns true only after every check, so a failure or a file that was not
// used leaves it false.
Status readRunLinkDeviation(const std::filesystem::path& networkFile, int n,
                                       const std::vector<std::string>& networkNames,
                                       RunLinkDeviation& result) {
  result = RunLinkDeviation{};
  result.path = networkFile.parent_path() / linkDeviationFileName;
  ResultFileReading file;
  if (Status read = readResultFile(result.path, file); !read.ok()) return read;
  result.note = file.note;
  if (!file.found) return Status::success();
  NetworkMatrix table;
  // The deviations share the layout of GRN.tsv, so the network parser reads them, and
  // `table.weights` holds deviations here. That parser has already refused NaN and infinities.
  if (auto parsed = parseNetworkTable(file.text, result.path.string(), table); !parsed.ok()) {
    return parsed;
  }
  const std::string source = controlCharactersEscaped(result.path.string());
  if (table.weights.rows() != n) {
    return Status::badDataFile(source + " holds the deviations of " +
                                      std::to_string(table.weights.rows()) +
                                      " variables; the network has " + std::to_string(n) +
                                      ": not the deviations of this run");
  }
  // Names must agree in order as well as in spelling, since entries are matched by index. A
  // network read from GRN.dat has no names, and then only the size is compared.
  if (!networkNames.empty() && table.names != networkNames) {
    return Status::badDataFile(source + " names other variables than " +
                                      controlCharactersEscaped(networkFile.string()) +
                                      ": not the deviations of this run");
  }
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      if (table.weights(i, j) < 0.0) {
        return Status::badDataFile(
            source + ", line " + std::to_string(i + 1) + ", cell " + std::to_string(j + 1) +
            ": a deviation is never negative; found " + shortestNumberText(table.weights(i, j)));
      }
    }
  }
  result.deviation = std::move(table.weights);
  result.found = true;
  return Status::success();
}

}  // namespace kintrace::interchange
