// run.json against what other tools say about the same run: sha256sum of every file, a JSON parser
// of its own (Python's), the run log's records, and figures derived from the example by hand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/run_inference.h"
#include "test_support/data_file_text.h"

namespace kintrace {
namespace {

using testing::readWholeFile;
using testing::ScratchFolder;
using testing::writeFileBytes;

// Runs the engine on the small example and holds the record it leaves against outside evidence.
// Shell helpers fetch that evidence, and flatRecord turns the nested record into a flat map of
// dotted keys, so a check is a single lookup. The first test compares one run field by field, the
// second compares two runs with each other, and the third compares the raw text before and after a
// run that fails. Each test works in its own ScratchFolder, and the output folder has to exist
// before runInference is called.
const std::filesystem::path examplePath =
    std::filesystem::path(KINTRACE_SOURCE_DIR) / "examples" / "two_time_courses.dat";

// What a command prints on its standard output.
std::string commandOutput(const std::string& command) {
  std::string text;
  FILE* pipe = ::popen(command.c_str(), "r");
  // A command that cannot be started yields empty text, just like one that prints nothing, so
  // callers meet a mismatch or an empty map instead of an error.
  if (pipe == nullptr) return text;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    text.append(buffer, got);
  }
  ::pclose(pipe);
  return text;
}

// The tool prints 64 hex digits first and the file name after them, so cutting at 64 leaves the
// digest alone. The single quotes keep a path with a space, such as "course data.dat", one
// argument; a path holding a single quote would end the quoting early.
std::string sha256sum(const std::filesystem::path& path) {
  return commandOutput("sha256sum '" + path.string() + "'").substr(0, 64);
}

// run.json read by Python's json module: every leaf as "a.b.0.c" -> its JSON text.
std::map<std::string, std::string> flatRecord(const std::filesystem::path& path) {
  // A list prints an extra line with its length under the key plus "#", so four arguments give
  // "front_end.arguments#" as 4 and then keys ending in .0 to .3. Objects print no line of their
  // own. json.dumps escapes tabs and newlines inside strings, which lets the output be split on
  // raw tabs and newlines below.
  const std::string script =
      "import json,sys\n"
      "def walk(p, v):\n"
      "    if isinstance(v, dict):\n"
      "        [walk(p + [k], x) for k, x in v.items()]\n"
      "    elif isinstance(v, list):\n"
      "        print('.'.join(p) + '#\\t' + str(len(v)))\n"
      "        [walk(p + [str(i)], x) for i, x in enumerate(v)]\n"
      "    else:\n"
      "        print('.'.join(p) + '\\t' + json.dumps(v))\n"
      "walk([], json.load(open(sys.argv[1])))\n";
  // mkstemp overwrites the X characters in place, so this has to be a writable array and not a
  // pointer to a literal.
  char scriptPath[] = "/tmp/kintrace-flatten-XXXXXX";
  const int descriptor = ::mkstemp(scriptPath);
  if (descriptor < 0) return {};
  ::close(descriptor);
  writeFileBytes(scriptPath, script);
  // Text that is not valid JSON stops Python in json.load, before walk prints anything, and the
  // map comes back empty.
  const std::string output =
      commandOutput(std::string("python3 '") + scriptPath + "' '" + path.string() + "'");
  std::filesystem::remove(scriptPath);
  std::map<std::string, std::string> fields;
  std::size_t start = 0;
  while (start < output.size()) {
    const std::size_t end = output.find('\n', start);
    // On a last line without a newline, end is npos; the length is then at least that of the rest,
    // and substr clamps it.
    const std::string line = output.substr(start, end - start);
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) fields[line.substr(0, tab)] = line.substr(tab + 1);
    start = end == std::string::npos ? output.size() : end + 1;
  }
  return fields;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Lines of a CR LF file that start with `prefix`.
std::vector<std::string> linesStartingWith(const std::filesystem::path& path,
                                           const std::string& prefix) {
  const std::string text = readWholeFile(path);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    const std::string line = text.substr(start, end - start);
    // Starting rfind at position 0 allows a match only at the start of the line, so the prefix
    // appearing further along does not count.
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    start = end == std::string::npos ? text.size() : end + 2;
  }
  return lines;
}

// The example with a marker line holding characters JSON must escape.
std::string exampleWithAwkwardMarker() {
  return testing::editedExample({{17, "heat \"shock\" \\ 30\tmin"}});
}

// 0.0123456789012345 has 15 significant digits: a record written with six would read back as
// 0.0123457 and fail the exact comparison in the first test.
const InferenceParameters unusualParameters{
    .lambda = 0.1, .linkStrengthThreshold = 0.0123456789012345, .coexpressionThreshold = 0.3};

TEST(RunRecord, EveryFieldAgreesWithAnIndependentReading) {
  ScratchFolder folder;
  const std::filesystem::path data = folder.path() / "course data.dat";
  writeFileBytes(data, exampleWithAwkwardMarker());
  const std::filesystem::path out = folder.path() / "out";
  std::filesystem::create_directory(out);
  RunSettings settings;
  settings.outputDirectory = out;
  settings.threadCount = 2;
  settings.program = "test-front-end";
  // "a b" is one argument with a space inside. The record has to keep four entries, where a
  // command line joined and split again would give five.
  settings.arguments = {"infer", "a b", "--lambda", "0.1"};
  const RunOutcome outcome = runInference(data.string(), unusualParameters, settings);
  ASSERT_TRUE(outcome.ok()) << outcome.status.message();

  // Not const, because operator[] inserts an empty string for a missing key. An absent field then
  // fails its comparison with the expected text; where std::stod reads it, the empty string throws
  // and the test fails there.
  std::map<std::string, std::string> r = flatRecord(out / "run.json");
  ASSERT_FALSE(r.empty()) << readWholeFile(out / "run.json");
  EXPECT_EQ(r["front_end.program"], quoted("test-front-end"));
  EXPECT_EQ(r["front_end.arguments#"], "4");
  EXPECT_EQ(r["front_end.arguments.1"], quoted("a b"));
  EXPECT_EQ(r["threads"], "2");
  EXPECT_EQ(r["mpi_ranks"], "1");
  EXPECT_TRUE(std::set<std::string>({"\"portable\"", "\"sse2\"", "\"avx2\"", "\"avx512\""})
                  .count(r["vector_kernel"]))
      << r["vector_kernel"];
  EXPECT_EQ(r["data_file.path"], quoted(std::filesystem::canonical(data).string()));
  EXPECT_EQ(r["data_file.size"], std::to_string(std::filesystem::file_size(data)));
  EXPECT_EQ(r["data_file.sha256"], quoted(sha256sum(data)));
  EXPECT_EQ(outcome.summary.dataFileSha256, sha256sum(data));
  // Counts of the example: 2 courses of 4 and 3 points, 3 genes, 1 input row, 7 experiments. With
  // N = 4 variables and m - 1 rates the rank is at most m - 1, so the null space has 4 - 3 = 1 and
  // 4 - 2 = 2 dimensions.
  EXPECT_EQ(r["data_file.declared_time_courses"], "2");
  EXPECT_EQ(r["data_file.time_courses"], "2");
  EXPECT_EQ(r["data_file.genes"], "3");
  EXPECT_EQ(r["data_file.inputs"], "1");
  EXPECT_EQ(r["data_file.declared_experiments"], "7");
  EXPECT_EQ(r["data_file.courses.0.points"], "4");
  EXPECT_EQ(r["data_file.courses.1.points"], "3");
  EXPECT_EQ(r["data_file.courses.0.null_space_dimension"], "1");
  EXPECT_EQ(r["data_file.courses.1.null_space_dimension"], "2");
  // JSON and C++ escape the quote, the backslash and the tab alike, so the expected text is what
  // the literal in exampleWithAwkwardMarker looks like in the source, with its backslashes kept.
  EXPECT_EQ(r["data_file.courses.0.marker"], "\"heat \\\"shock\\\" \\\\ 30\\tmin\"");
  EXPECT_EQ(r["data_file.courses.1.marker"], quoted("Dataset 2"));
  // Python reads the numbers back to the very doubles given.
  EXPECT_EQ(std::stod(r["parameters.lambda"]), unusualParameters.lambda);
  EXPECT_EQ(std::stod(r["parameters.link_threshold"]), unusualParameters.linkStrengthThreshold);
  EXPECT_EQ(std::stod(r["parameters.coexpression_threshold"]),
            unusualParameters.coexpressionThreshold);

  // The loop as the run log tells it: one iteration header per iteration, one solver record per
  // programme, the new objective of each iteration with ten decimals.
  const std::filesystem::path log = out / "Kentrace.log";
  const auto iterations = linesStartingWith(log, "The Iteration number is");
  EXPECT_EQ(r["iterations"], std::to_string(iterations.size()));
  EXPECT_EQ(outcome.summary.iterations, static_cast<int>(iterations.size()));
  EXPECT_EQ(r["programmes.solved"],
            std::to_string(linesStartingWith(log, "Return values of the LP solver").size()));
  const auto pairs = linesStartingWith(log, "The values of object funciton is ");
  ASSERT_EQ(r["objectives#"], std::to_string(pairs.size()));
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    // The new objective stands at the end of the line, so the last 20 characters are parsed and
    // std::stod skips leading blanks. On a line shorter than 20 the subtraction would wrap around
    // and substr would throw.
    const double logged = std::stod(pairs[i].substr(pairs[i].size() - 20));
    // Rounding to ten decimals moves a value by at most half a unit of the last one: a logged
    // 1.2345678901 stands for anything from 1.23456789005 to 1.23456789015.
    EXPECT_NEAR(std::stod(r["objectives." + std::to_string(i)]), logged, 0.5e-10) << i;
  }
  const auto initial = linesStartingWith(log, "The initial value of object funciton is ");
  ASSERT_EQ(initial.size(), 1u);
  // The prefix searched for above is 40 characters long with its trailing space, so the number
  // begins at index 40. The two have to change together.
  EXPECT_NEAR(std::stod(r["initial_objective"]), std::stod(initial[0].substr(40)), 0.5e-10);
  EXPECT_EQ(r["programmes.resolved"], std::to_string(outcome.summary.resolvedProgrammes));
  EXPECT_EQ(r["programmes.rows_kept"], std::to_string(outcome.summary.keptRows));
  for (const char* stage : {"datasets", "coexpression", "joint", "results"}) {
    EXPECT_GE(std::stod(r[std::string("stage_seconds.") + stage]), 0.0) << stage;
  }
  EXPECT_EQ(r["leave_one_out_runs"], "0");

  // Every file of the folder but run.json, with the size and digest that sha256sum sees.
  std::set<std::string> listed;
  const int files = std::stoi(r["result_files#"]);
  for (int f = 0; f < files; ++f) {
    const std::string at = "result_files." + std::to_string(f) + ".";
    // Strips the JSON quotes: "Kentrace.log" is 14 characters with them, and substr(1, 12) leaves
    // the 12 of the name. Escapes inside a name would stay as they are.
    const std::string name = r[at + "name"].substr(1, r[at + "name"].size() - 2);
    listed.insert(name);
    EXPECT_EQ(r[at + "sha256"], quoted(sha256sum(out / name))) << name;
    EXPECT_EQ(r[at + "size"], std::to_string(std::filesystem::file_size(out / name))) << name;
  }
  std::set<std::string> present;
  for (const auto& entry : std::filesystem::directory_iterator(out)) {
    const std::string name = entry.path().filename().string();
    if (name[0] != '.') present.insert(name);  // the folder's lock is no result
  }
  // The record cannot hold a digest of itself, since writing the digest would change the file.
  present.erase("run.json");
  // The loop above walks the record and so cannot notice a file that the record omits; comparing
  // the two sets does.
  EXPECT_EQ(listed, present);
  EXPECT_EQ(listed.count("Kentrace.log"), 1u);
  EXPECT_EQ(listed.count("GRN.timecourses.tsv"), 1u);
}

TEST(RunRecord, TwoIdenticalRunsDifferOnlyInTimesAndHost) {
  ScratchFolder folder;
  std::vector<std::map<std::string, std::string>> records;
  for (const char* name : {"first", "second"}) {
    // The runs write to different folders, so a record field holding the output path would show up
    // as a difference below.
    const std::filesystem::path out = folder.path() / name;
    std::filesystem::create_directory(out);
    RunSettings settings;
    settings.outputDirectory = out;
    settings.threadCount = 1;
    ASSERT_TRUE(runInference(examplePath.string(), unusualParameters, settings).ok());
    records.push_back(flatRecord(out / "run.json"));
  }
  // Two empty maps would compare equal, and the test would pass without having read a record.
  ASSERT_FALSE(records[0].empty());
  for (auto& record : records) {
    for (auto field = record.begin(); field != record.end();) {
      const std::string& key = field->first;
      const bool varies = key == "started_utc" || key == "finished_utc" || key == "host" ||
                          key.rfind("stage_seconds.", 0) == 0;
      // Erasing destroys the node that key refers to, which is why varies is worked out first.
      // erase returns the following iterator, so the loop goes on without a second step.
      field = varies ? record.erase(field) : std::next(field);
    }
  }
  EXPECT_EQ(records[0], records[1]);
  // And the text itself has the same keys in the same order.
  const auto keysOf = [](const std::filesystem::path& path) {
    const std::string text = readWholeFile(path);
    std::string keys;
    // A quote, a colon and a space mark the end of a key, with at on the closing quote. The
    // backward search starts one character earlier, or it would find that same quote. For
    // "threads": 2 the opening quote, the name and a comma are appended.
    for (std::size_t at = text.find("\": "); at != std::string::npos;
         at = text.find("\": ", at + 1)) {
      const std::size_t open = text.rfind('"', at - 1);
      keys += text.substr(open, at - open) + ",";
    }
    return keys;
  };
  EXPECT_EQ(keysOf(folder.path() / "first" / "run.json"),
            keysOf(folder.path() / "second" / "run.json"));
}

TEST(RunRecord, AFailedRunLeavesTheEarlierRecordUntouched) {
  ScratchFolder folder;
  RunSettings settings;
  settings.outputDirectory = folder.path();
  settings.threadCount = 1;
  ASSERT_TRUE(runInference(examplePath.string(), InferenceParameters{}, settings).ok());
  const std::string before = readWholeFile(folder.path() / "run.json");
  ASSERT_FALSE(before.empty());
  const std::filesystem::path broken = folder.path() / "broken.dat";
  writeFileBytes(broken, testing::editedExample({}, "\n", 30));  // ends inside the second block
  // The same settings are passed again, so the failing run is aimed at the folder that holds the
  // earlier results.
  EXPECT_FALSE(runInference(broken.string(), InferenceParameters{}, settings).ok());
  EXPECT_EQ(readWholeFile(folder.path() / "run.json"), before);
}

}  // namespace
}  // namespace kintrace
