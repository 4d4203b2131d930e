/*
 * Checks a run request before use, derives the request of a leave-one-out run from it, and
 * condenses it to a text by which requests can be compared. Validation stops at the first problem
 * and returns it as a status whose message quotes the offending value. The derived request is a
 * changed copy, so the original stays as it was.
 */
#include "engine/run_request.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "engine/parameter_ranges.h"
#include "engine/text_input.h"

namespace kintrace {

namespace {

// The first parameter of `parameters` that is not a finite number, as a sentence.
std::optional<std::string> nonFiniteParameter(const InferenceParameters& parameters) {
  // The order here decides which parameter is named when several are not finite.
  const std::pair<RunParameter, double> values[] = {
      {RunParameter::Lambda, parameters.lambda},
      {RunParameter::LinkThreshold, parameters.linkStrengthThreshold},
      {RunParameter::CoexpressionThreshold, parameters.coexpressionThreshold},
  };
  for (const auto& [parameter, value] : values) {
    if (!std::isfinite(value)) {
      return runParameterName(parameter) + " " + parameterValueText(value) +
             " is not a finite number";
    }
  }
  return std::nullopt;
}

// Returns the sentence to report, or nothing when the folder is an existing directory. The folder
// is not created here.
std::optional<std::string> outputFolderProblem(const std::filesystem::path& folder) {
  if (folder.empty()) {
    return std::string("the output directory is empty; name a folder (\".\" for the working "
                       "directory)");
  }
  std::error_code error;
  // The error_code overloads return false instead of throwing, so a path that cannot be examined
  // ends up reported as one that does not exist.
  if (std::filesystem::is_directory(folder, error)) return std::nullopt;
  const bool exists = std::filesystem::exists(folder, error);
  return "output directory " + controlCharactersEscaped(folder.string()) +
         (exists ? " is not a directory" : " does not exist");
}

// An enum can hold a number that none of its enumerators has, for example after a cast, so
// membership is tested value by value. A new choice must be added here too, or validate() refuses
// it.
bool knownSolverChoice(SolverChoice choice) {
  return choice == SolverChoice::automatic || choice == SolverChoice::tableau ||
         choice == SolverChoice::rowSpace;
}

}  // namespace

// Converts seconds to whole milliseconds, or returns nothing when they lie outside 0 to the
// longest wait, both ends included.
std::optional<std::chrono::milliseconds> outputFolderWaitOf(double seconds) {
  // Written as a negated range test because every comparison with NaN is false, so NaN is refused
  // as well.
  if (!(seconds >= 0.0 && seconds <= longestOutputFolderWaitSeconds)) return std::nullopt;
  // Rounding up keeps a tiny positive wait from becoming none: 0.0004 s is 0.4 ms and gives 1 ms.
  return std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000)));
}

Status RunRequest::validate() const {
  if (std::optional<std::string> problem = nonFiniteParameter(parameters)) {
    return Status::badRequest(std::move(*problem));
  }
  // A bad folder is reported as cannotWrite, unlike the other problems, which are badRequest.
  if (std::optional<std::string> problem = outputFolderProblem(settings.outputDirectory)) {
    return Status::cannotWrite(std::move(*problem));
  }
  const auto longestWait = std::chrono::milliseconds(
      static_cast<long long>(longestOutputFolderWaitSeconds * 1000));
  if (settings.outputFolderWait.count() < 0 || settings.outputFolderWait > longestWait) {
    return Status::badRequest("the wait for another run in the output folder is " +
                              std::to_string(settings.outputFolderWait.count()) +
                              " ms; expected a number of seconds from 0 to " +
                              parameterValueText(longestOutputFolderWaitSeconds));
  }
  // 0 means no limit; infinity is refused, so it cannot be used to say the same.
  if (!(std::isfinite(settings.maxMemoryBytes) && settings.maxMemoryBytes >= 0.0)) {
    return Status::badRequest("the memory limit " + parameterValueText(settings.maxMemoryBytes) +
                              " is not a number of bytes of 0 (no limit) or more");
  }
  if (settings.threadCount < 0) {
    return Status::badRequest("the thread count " + std::to_string(settings.threadCount) +
                              " is negative; expected 0 (one per processor) or more");
  }
  if (!knownSolverChoice(settings.solver)) {
    return Status::badRequest("the solver choice " +
                              std::to_string(static_cast<int>(settings.solver)) +
                              " is none of auto, tableau and row-space");
  }
  return Status::success();
}

// Data file, parameters, solver, threads and memory limit carry over from this request. The sink
// and observer are kept as plain pointers, so both must outlive the use of the returned request.
RunRequest RunRequest::leaveOneOut(const std::filesystem::path& scratch,
                                   NumericalWarningSink* warnings, RunObserver* observer) const {
  RunRequest single = *this;
  single.settings.outputDirectory = scratch;
  single.settings.warnings = warnings;
  single.settings.observer = observer;
  // The scratch folder is the stage's own: no other run waits on it, and only the final network of
  // each run is read, so neither a record, a stability stage nor the complete table is written.
  single.settings.outputFolderWait = std::chrono::milliseconds(0);
  single.settings.beforeWaiting = {};
  single.settings.stability = false;
  single.settings.allLinks = false;
  return single;
}

// Joins the fields that tell requests apart. Thread count, observer and warning sink are left out,
// so requests differing only in those give the same text.
std::string RunRequest::identity() const {
  std::string text;
  const auto field = [&text](std::string_view value) {
    text += value;
    // The closing NUL marks where a field ends; without it "ab" then "c" would read the same as
    // "a" then "bc".
    text += '\0';
  };
  const auto bits = [&field](double value) {
    // The bit pattern tells apart doubles that a rounded decimal text would merge; it also makes
    // 0.0 and -0.0 differ.
    field(std::to_string(std::bit_cast<std::uint64_t>(value)));
  };
  field(dataFile);
  field(settings.outputDirectory.string());
  bits(parameters.lambda);
  bits(parameters.linkStrengthThreshold);
  bits(parameters.coexpressionThreshold);
  field(std::to_string(settings.outputFolderWait.count()));
  bits(settings.maxMemoryBytes);
  field(solverChoiceName(settings.solver));
  field(settings.allLinks ? "all-links" : "threshold-links");
  field(settings.stability ? "stability" : "no-stability");
  return text;
}

}  // namespace kintrace
