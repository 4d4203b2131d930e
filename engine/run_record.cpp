// The run record of a successful run: who ran what on which bytes, the figures of the run and
// the result files with their digests (run.json, run_record_file.h).
#include <unistd.h>

#include <ctime>
#include <string>
#include <system_error>

#include "engine/programme_form.h"
#include "engine/run_stages.h"
#include "engine/solver_choice.h"
#include "kintrace_version.h"
#include "numeric/vector_kernel_choice.h"
#include "output/file_formats.h"

namespace kintrace {

namespace {

std::string hostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

// The vector kernel the numeric library runs now. The run record asks here and nowhere else.
std::string vectorKernelInUse() { return std::string(vectorKernelName(activeVectorKernel())); }

// The data file as run.json names it: absolute, and its digest of the bytes the run read.
FileDigest digestOfBytes(const DataFileBytes& data) {
  return FileDigest{.size = data.bytes->size(), .sha256 = sha256Hex(*data.bytes)};
}

}  // namespace

// The moment as run.json writes it: ISO 8601 in UTC, to the second.
std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// The run record of a successful run, without its list of files.
RunRecord runRecordOf(const DataFileBytes& data, const RunRequest& request,
                      const RunSummary& summary, const std::string& startedUtc) {
  const InferenceParameters& parameters = request.parameters;
  const RunSettings& settings = request.settings;
  RunRecord record;
  record.version = KINTRACE_VERSION;
  record.program = settings.program;
  record.arguments = settings.arguments;
  record.startedUtc = startedUtc;
  record.finishedUtc = utcNow();
  record.host = hostName();
  record.threads = summary.threads;
  record.mpiRanks = settings.mpiRanks;
  record.vectorKernel = vectorKernelInUse();
  record.solver = std::string(programmeFormName(summary.solver));
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(data.path, error);
  record.dataFilePath = (error ? data.path : absolute.lexically_normal()).string();
  record.dataFile = digestOfBytes(data);
  record.declaredDatasets = summary.declaredDatasetCount;
  record.genes = summary.geneCount;
  record.inputs = summary.inputCount;
  record.declaredExperiments = summary.declaredExperimentCount;
  record.timeCourses = summary.courses;
  if (summary.namesTablePath) {
    std::filesystem::path table = std::filesystem::absolute(*summary.namesTablePath, error);
    record.namesTablePath =
        (error ? *summary.namesTablePath : table.lexically_normal()).string();
    record.namesTable = summary.namesTable;
  }
  record.lambda = parameters.lambda;
  record.linkThreshold = parameters.linkStrengthThreshold;
  record.coexpressionThreshold = parameters.coexpressionThreshold;
  record.iterations = summary.iterations;
  record.initialObjective = summary.initialObjective;
  record.objectives = summary.objectives;
  record.programmesSolved = summary.programmesSolved;
  record.programmesResolved = summary.resolvedProgrammes;
  record.rowsKept = summary.keptRows;
  record.stages = summary.stages;
  record.leaveOneOutRuns = summary.leaveOneOutRuns;
  record.allLinks = settings.allLinks;
  return record;
}

// Adds the result file `name` at `path` to the record's list, when it is a regular file.
Status recordFile(RunRecord& record, const char* name, const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) {
    return Status::success();
  }
  std::optional<FileDigest> digest = digestOfFile(path);
  if (!digest) return Status::cannotWrite("cannot read " + path.string() + " back for run.json");
  record.files.push_back({.name = name, .digest = std::move(*digest)});
  return Status::success();
}

// Lists every result file of `results`' staging folder (and its running log) in `record`.
Status recordStagedFiles(RunRecord& record, const ResultSet& results) {
  for (const char* name : resultFileNames) {
    const std::filesystem::path path = std::string_view(name) == runLogFileName
                                           ? results.runningLogPath()
                                           : results.stagingDirectory() / name;
    if (Status status = recordFile(record, name, path); !status.ok()) return status;
  }
  return Status::success();
}

}  // namespace kintrace
