// A run request's check, its leave-one-out form and its identity.
#include "engine/run_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include "engine/run_inference.h"
#include "test_support/case_name.h"
#include "test_support/scratch_folder.h"

namespace kintrace {
namespace {

using std::chrono::milliseconds;
using testing::ScratchFolder;
using testing::writeFileBytes;

// Checks what a run request accepts, what is derived from it and how it is told apart from others.
// A table of small changes to a workable request drives validate, and a further test calls
// runInference in both its forms to show that the engine applies the check before it writes
// anything. The remaining tests cover the conversion of seconds into a wait, the request made for
// a leave-one-out run, and the identity of a request. They work on values alone and create no
// folder.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// 3650 days of 86400 seconds make 315360000 seconds, the upper end named in the refusal message,
// written here in milliseconds. Leap days are not counted.
const milliseconds kTenYears(315360000000LL);

// One request to check: the defaults, an existing output folder, and one change. The rows are the
// checks each front end made of its own before (the command line's finite numbers, output folder
// and wait; Python's finite parameters and output folder; the window's solver), and the engine's
// limits.
struct RequestCase {
  const char* name;
  // Runs after the output folder has been set to the scratch folder, so a row may replace that
  // setting. It gets the folder as well, to build paths or create files inside it.
  std::function<void(RunRequest&, const std::filesystem::path& folder)> change;
  StatusKind kind;
  const char* message;  // a part of the refusal's message
};

const RequestCase kRequestCases[] = {
    {"Defaults", [](RunRequest&, const std::filesystem::path&) {}, StatusKind::Ok, ""},
    {"ParametersOutOfRangeRunAsTyped",
     [](RunRequest& r, const std::filesystem::path&) {
       // Finite values pass whatever their sign or size, even a negative lambda; the rows below
       // show that NaN and the infinities are what gets refused.
       r.parameters = {.lambda = -5.0, .linkStrengthThreshold = -1.0,
                       .coexpressionThreshold = 7.0};
     },
     StatusKind::Ok, ""},
    {"NaNLambda", [](RunRequest& r, const std::filesystem::path&) { r.parameters.lambda = kNaN; },
     StatusKind::BadRequest, "Lambda nan is not a finite number"},
    {"InfiniteLinkThreshold",
     [](RunRequest& r, const std::filesystem::path&) { r.parameters.linkStrengthThreshold = kInf; },
     StatusKind::BadRequest, "link threshold inf is not a finite number"},
    {"MinusInfiniteCoexpressionThreshold",
     [](RunRequest& r, const std::filesystem::path&) {
       // The sign has to survive into the message, which reads -inf here and inf in the row above.
       r.parameters.coexpressionThreshold = -kInf;
     },
     StatusKind::BadRequest, "co-expression threshold -inf is not a finite number"},
    {"ParameterBeforeFolder",
     [](RunRequest& r, const std::filesystem::path& folder) {
       // Both the parameter and the folder are wrong here. Expecting BadRequest and not
       // CannotWrite pins the order: parameters are checked before the folder.
       r.parameters.lambda = kNaN;
       r.settings.outputDirectory = folder / "missing";
     },
     StatusKind::BadRequest, "Lambda nan"},
    {"MissingOutputFolder",
     [](RunRequest& r, const std::filesystem::path& folder) {
       r.settings.outputDirectory = folder / "missing";
     },
     StatusKind::CannotWrite, "missing does not exist"},
    {"OutputFolderIsAFile",
     [](RunRequest& r, const std::filesystem::path& folder) {
       // The path exists but is a plain file, which has to give a different message from a path
       // that is missing.
       writeFileBytes(folder / "file", "x");
       r.settings.outputDirectory = folder / "file";
     },
     StatusKind::CannotWrite, "file is not a directory"},
    {"OutputFolderBelowAFile",
     [](RunRequest& r, const std::filesystem::path& folder) {
       writeFileBytes(folder / "file", "x");
       // Nothing can exist below a plain file, so this counts as a missing folder and not as one
       // of the wrong type.
       r.settings.outputDirectory = folder / "file" / "below";
     },
     StatusKind::CannotWrite, "below does not exist"},
    {"EmptyOutputFolder",
     [](RunRequest& r, const std::filesystem::path&) { r.settings.outputDirectory = ""; },
     StatusKind::CannotWrite, "the output directory is empty"},
    {"ControlCharacterInFolderShownEscaped",
     [](RunRequest& r, const std::filesystem::path& folder) {
       // The newline in the name has to appear as the four characters \x0A, which keeps the
       // message on one line. The b after it belongs to the folder's name.
       r.settings.outputDirectory = folder / "a\nb";
     },
     StatusKind::CannotWrite, "a\\x0Ab does not exist"},
    {"NegativeWait",
     [](RunRequest& r, const std::filesystem::path&) {
       // One millisecond below the lower end. The message gives the range in seconds although the
       // setting is held in milliseconds.
       r.settings.outputFolderWait = milliseconds(-1);
     },
     StatusKind::BadRequest, "expected a number of seconds from 0 to 315360000"},
    {"LongestWait",
     [](RunRequest& r, const std::filesystem::path&) { r.settings.outputFolderWait = kTenYears; },
     StatusKind::Ok, ""},
    {"WaitBeyondTenYears",
     [](RunRequest& r, const std::filesystem::path&) {
       // One millisecond past the longest wait. Together with the row above, this fixes the upper
       // end as inclusive.
       r.settings.outputFolderWait = kTenYears + milliseconds(1);
     },
     StatusKind::BadRequest, "the wait for another run"},
    {"NaNMemory",
     [](RunRequest& r, const std::filesystem::path&) { r.settings.maxMemoryBytes = kNaN; },
     StatusKind::BadRequest, "the memory limit nan"},
    {"NegativeMemory",
     [](RunRequest& r, const std::filesystem::path&) { r.settings.maxMemoryBytes = -1.0; },
     StatusKind::BadRequest, "the memory limit -1"},
    {"NegativeThreads",
     [](RunRequest& r, const std::filesystem::path&) { r.settings.threadCount = -2; },
     StatusKind::BadRequest, "the thread count -2 is negative"},
    {"UnknownSolver",
     [](RunRequest& r, const std::filesystem::path&) {
       // The cast makes a value that the check has to refuse as unknown, and the message shows it
       // as a number because it has no name to print.
       r.settings.solver = static_cast<SolverChoice>(7);
     },
     StatusKind::BadRequest, "the solver choice 7"},
};

class RequestCheck : public ::testing::TestWithParam<RequestCase> {};

// Calls validate directly, without a run. The data file is left unset throughout, and the Defaults
// row still expects Ok, so this check does not cover the data file's path.
TEST_P(RequestCheck, RefusesWhatCannotRunAndNothingElse) {
  const RequestCase& row = GetParam();
  ScratchFolder folder;
  RunRequest request;
  // Has to come before the row's change: a later assignment would overwrite the folders that some
  // rows set.
  request.settings.outputDirectory = folder.path();
  row.change(request, folder.path());
  const Status status = request.validate();
  EXPECT_EQ(status.kind(), row.kind) << status.message();
  EXPECT_NE(status.message().find(row.message), std::string::npos) << status.message();
}

// googletest needs the suffixes that caseName supplies to be unique and made of letters, digits
// and underscores, so a new row needs a name that fits.
INSTANTIATE_TEST_SUITE_P(Cases, RequestCheck, ::testing::ValuesIn(kRequestCases),
                         testing::caseName<RequestCase>);

// The engine itself runs the check: a NaN parameter or a missing folder reaches no data file and
// writes nothing, whichever entry point is called.
TEST(RunRequest, TheEngineRefusesARequestThatFailsItsCheck) {
  ScratchFolder folder;
  const std::filesystem::path example =
      std::filesystem::path(KINTRACE_SOURCE_DIR) / "examples" / "two_time_courses.dat";
  RunSettings settings;
  settings.outputDirectory = folder.path();
  const RunOutcome nanLambda =
      runInference(example.string(), InferenceParameters{.lambda = kNaN}, settings);
  EXPECT_EQ(nanLambda.status.kind(), StatusKind::BadRequest);
  EXPECT_FALSE(nanLambda.resultsWritten);
  // An empty folder shows that the refusal came before any log, result or lock file was left
  // there.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));

  // The second entry point takes the whole request in one object. The folder is the fault this
  // time, so the kind changes to CannotWrite.
  RunRequest missing{.dataFile = example.string(), .parameters = {}, .settings = {}};
  missing.settings.outputDirectory = folder.path() / "missing";
  EXPECT_EQ(runInference(missing).status.kind(), StatusKind::CannotWrite);
  // The missing folder would lie inside this one, so emptiness also shows that the engine did not
  // create it.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(RunRequest, WaitsInSecondsBecomeWholeMillisecondsRoundedUp) {
  struct WaitCase {
    double seconds;
    long long milliseconds;  // -1: refused
  };
  // 0.0001 seconds is a tenth of a millisecond and becomes 1, not 0, so a short wait does not turn
  // into no wait. 315360000 seconds is still accepted, while half a second more is refused, as are
  // negative and non-finite values.
  const WaitCase cases[] = {{0.0, 0},       {0.0001, 1},  {0.5, 500},         {600.0, 600000},
                            {315360000.0, 315360000000LL}, {315360000.5, -1}, {-0.001, -1},
                            {kNaN, -1},     {kInf, -1}};
  for (const WaitCase& row : cases) {
    const auto wait = outputFolderWaitOf(row.seconds);
    if (row.milliseconds < 0) {
      EXPECT_FALSE(wait.has_value()) << row.seconds;
    } else {
      // ASSERT and not EXPECT, because the next line dereferences the optional.
      ASSERT_TRUE(wait.has_value()) << row.seconds;
      EXPECT_EQ(wait->count(), row.milliseconds) << row.seconds;
    }
  }
}

// A leave-one-out run keeps what decides how its programmes are solved and drops what belongs to
// the run's own set.
TEST(RunRequest, LeaveOneOutKeepsTheRunsSettingsAndDropsItsOwnSet) {
  RunRequest request{.dataFile = "data.dat", .parameters = {.lambda = 0.25}, .settings = {}};
  RunSettings& s = request.settings;
  s.outputDirectory = "results";
  s.threadCount = 3;
  s.maxMemoryBytes = 4e9;
  s.solver = SolverChoice::rowSpace;
  // Any address that is not null will do here: it lets the comparison below tell a pointer that
  // was carried over from one that was reset.
  s.passSolver = reinterpret_cast<PassSolver*>(&request);  // only compared, never called
  s.pairScorer = reinterpret_cast<PairScorer*>(&s);  // only compared, never called
  s.outputFolderWait = milliseconds(5000);
  // Even a lambda that does nothing makes the callback non-empty, so finding it empty in the
  // derived request shows that it was dropped.
  s.beforeWaiting = [] {};
  s.allLinks = true;
  s.stability = true;
  s.program = "kintrace-mpi";
  s.mpiRanks = 4;
  NumericalWarningSink* warnings = nullptr;
  RunObserver* observer = nullptr;
  // The folder given here takes the place of "results", while the data file and the parameters
  // come from the request itself.
  const RunRequest single = request.leaveOneOut("scratch", warnings, observer);
  EXPECT_EQ(single.dataFile, "data.dat");
  EXPECT_EQ(single.parameters.lambda, 0.25);
  EXPECT_EQ(single.settings.outputDirectory, std::filesystem::path("scratch"));
  EXPECT_EQ(single.settings.threadCount, 3);
  EXPECT_EQ(single.settings.maxMemoryBytes, 4e9);
  EXPECT_EQ(single.settings.solver, SolverChoice::rowSpace);
  EXPECT_EQ(single.settings.passSolver, s.passSolver);
  EXPECT_EQ(single.settings.pairScorer, s.pairScorer);
  // The wait was 5000 milliseconds in the full request and has to be zero here, so it is reset and
  // not copied.
  EXPECT_EQ(single.settings.outputFolderWait, milliseconds(0));
  EXPECT_FALSE(single.settings.beforeWaiting);
  EXPECT_FALSE(single.settings.allLinks);
  EXPECT_FALSE(single.settings.stability);
}

// Two requests that differ in anything a run's results or folder depend on differ in identity; the
// thread count and who asked do not change it.
TEST(RunRequest, IdentityFollowsWhatARunDependsOn) {
  const RunRequest base{.dataFile = "data.dat", .parameters = {}, .settings = {}};
  // Each entry changes one field to a value other than its default. Should a default become one of
  // these values, its entry would no longer change anything and would fail although identity is
  // right.
  const std::function<void(RunRequest&)> changes[] = {
      [](RunRequest& r) { r.dataFile = "other.dat"; },
      [](RunRequest& r) { r.settings.outputDirectory = "elsewhere"; },
      [](RunRequest& r) { r.parameters.lambda = 0.1; },
      [](RunRequest& r) { r.parameters.linkStrengthThreshold = 0.01; },
      [](RunRequest& r) { r.parameters.coexpressionThreshold = 0.5; },
      // -0.0 and 0.0 compare equal but are different bits, as the record writes them.
      [](RunRequest& r) { r.parameters.lambda = -0.0; },
      [](RunRequest& r) { r.settings.outputFolderWait = milliseconds(1); },
      [](RunRequest& r) { r.settings.maxMemoryBytes = 1e9; },
      [](RunRequest& r) { r.settings.solver = SolverChoice::tableau; },
      [](RunRequest& r) { r.settings.allLinks = true; },
      [](RunRequest& r) { r.settings.stability = true; },
  };
  int row = 0;
  for (const auto& change : changes) {
    // A fresh copy for each entry keeps the changes from adding up; otherwise the first one, the
    // data file, would make the later comparisons pass by itself.
    RunRequest changed = base;
    change(changed);
    EXPECT_NE(changed.identity(), base.identity()) << "change " << row;
    ++row;
  }
  // Three fields change together, and the identity still has to match. If it does not, change them
  // one at a time to find which of them entered it.
  RunRequest sameRun = base;
  sameRun.settings.threadCount = 8;
  sameRun.settings.program = "kintrace-mpi";
  sameRun.settings.mpiRanks = 4;
  EXPECT_EQ(sameRun.identity(), base.identity());
}

}  // namespace
}  // namespace kintrace
