// Fuzzes a whole inference: any bytes are taken as a data file and, when its header asks for a
// small run, the run goes from the reader through the joint programmes to the result files. The run
// must end with success or a message, never abort (inside GLPK included), crash, overflow or hang;
// a failed run must leave the earlier result files as they were.
//
// Bounds keep each input to a fraction of a second: at most 12 variables, 4 datasets and 40
// experiments, and one thread. The last byte of the input picks the co-expression threshold (0.3,
// 0.9 or 0), so that runs with many ruled-out links, and so more re-solved programmes, are tried.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/data_file_reader.h"
#include "engine/inference_parameters.h"
#include "engine/run_inference.h"

namespace {

constexpr int maxVariables = 12;
constexpr int maxDatasets = 4;
constexpr int maxExperiments = 40;

const std::filesystem::path& workFolder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path made =
        std::filesystem::temp_directory_path() / ("kintrace-fuzz-run-" + std::to_string(getpid()));
    std::filesystem::create_directories(made / "out");
    return made;
  }();
  return folder;
}

std::string contentOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  kintrace::DataFileReader headerReader;
  headerReader.openText(text, "fuzz.dat");
  kintrace::DataFileHeader header;
  if (!headerReader.readHeaderCounts(header).ok()) return 0;
  if (header.geneCount + header.inputCount > maxVariables ||
      header.declaredDatasetCount > maxDatasets ||
      header.declaredExperimentCount > maxExperiments) {
    return 0;
  }

  const std::filesystem::path file = workFolder() / "fuzz.dat";
  const std::filesystem::path out = workFolder() / "out";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  const std::string logBefore = contentOf(out / "Kentrace.log");
  const std::string networkBefore = contentOf(out / "GRN.dat");

  kintrace::InferenceParameters parameters;
  const double thresholds[] = {0.3, 0.9, 0.0};
  parameters.coexpressionThreshold = thresholds[size == 0 ? 0 : data[size - 1] % 3];
  kintrace::RunSettings settings;
  settings.outputDirectory = out;
  settings.threadCount = 1;
  const kintrace::RunOutcome outcome =
      kintrace::runInference(file.string(), parameters, settings);
  if (!outcome.ok()) {
    // A failed run replaces nothing.
    if (contentOf(out / "Kentrace.log") != logBefore || contentOf(out / "GRN.dat") != networkBefore) {
      std::fprintf(stderr, "a failed run changed the earlier results: %s\n",
                   outcome.status.message().c_str());
      std::abort();
    }
  } else if (!std::filesystem::exists(out / "GRN.dat")) {
    std::fprintf(stderr, "a successful run left no GRN.dat\n");
    std::abort();
  }
  return 0;
}
