// A rename that fails while a run puts its files in place, injected into the real program by a
// wrapper of the C library's rename (rename_fault_shim.cpp, loaded with LD_PRELOAD): at each
// rename of the commit the run ends with exit status 1 and the earlier set's bytes; when putting
// the earlier files back fails too, the message names the new files and the next run repairs the
// set.
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "network_fixture.h"
#include "run_cli.h"

namespace {

namespace fs = std::filesystem;

constexpr auto kBoundedTime = std::chrono::seconds(60);
// Names the run and the time in its bytes, so it differs between two runs of the same data.
constexpr const char* kRunRecord = "run.json";

// The bytes of each of `names` in `folder`; with `sameDataOnly`, the run record left out.
std::map<std::string, std::string> resultsIn(const fs::path& folder,
                                             const std::vector<std::string>& names,
                                             bool sameDataOnly = false) {
  std::map<std::string, std::string> files;
  for (const std::string& name : names) {
    if (!(sameDataOnly && name == kRunRecord)) files[name] = readWholeFile(folder / name);
  }
  return files;
}

bool hasStagingFolder(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(".kintrace-run-")) return true;
  }
  return false;
}

class RenameFaults : public CliTest {
 protected:
  void SetUp() override {
    writeFileBytes(path("earlier.dat"), smallDataFile);
    std::string other = smallDataFile;
    other.replace(other.find("0.1 0.2 0.3"), 11, "0.4 0.2 0.3");
    writeFileBytes(path("other.dat"), other);
  }

  // Runs infer on other.dat into `out` with the wrapper loaded and `failing` renames failing.
  CliResult runFaulty(const fs::path& out, const std::string& failing, const fs::path& log = {}) {
    std::string command = std::string("LD_PRELOAD='") + KINTRACE_RENAME_SHIM +
                          "' ASAN_OPTIONS=verify_asan_link_order=0 KINTRACE_RENAME_FAILING='" +
                          failing + "'";
    if (!log.empty()) command += " KINTRACE_RENAME_LOG='" + log.string() + "'";
    command += std::string(" '") + KINTRACE_CLI + "' infer '" + path("other.dat").string() +
               "' --output-dir '" + out.string() + "' --quiet";
    command += " >'" + path("stdout.txt").string() + "' 2>'" + path("stderr.txt").string() + "'";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readWholeFile(path("stdout.txt")),
            readWholeFile(path("stderr.txt"))};
  }

  // A folder holding the set of a run on earlier.dat.
  fs::path folderWithEarlierSet(const std::string& name) {
    const fs::path out = path(name);
    fs::create_directory(out);
    EXPECT_EQ(run({"infer", path("earlier.dat").string(), "--output-dir", out.string(), "--quiet"})
                  .status,
              0);
    return out;
  }
};

TEST_F(RenameFaults, AFailedRenameAtAnyPointOfTheCommitKeepsTheEarlierSet) {
  // The renames of a successful run over an earlier set, in order: which of them put a file into
  // the output folder (the commit), and the set a run on other.dat leaves.
  const fs::path learn = folderWithEarlierSet("learn");
  ASSERT_EQ(runFaulty(learn, "", path("renames.txt")).status, 0);
  std::vector<std::pair<int, std::string>> commitRenames;  // number, file moved into the folder
  std::vector<std::string> names;
  std::istringstream lines(readWholeFile(path("renames.txt")));
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    const fs::path to = line.substr(line.find('\t') + 1);
    if (to.parent_path() == learn) {
      commitRenames.emplace_back(number, to.filename().string());
      names.push_back(to.filename().string());
    }
  }
  // At least the six files every run writes, the log last.
  ASSERT_GE(commitRenames.size(), 6u) << readWholeFile(path("renames.txt"));
  EXPECT_EQ(names.back(), "Kentrace.log");
  const std::map<std::string, std::string> otherSet = resultsIn(learn, names, true);

  for (const auto& [failing, name] : commitRenames) {
    SCOPED_TRACE("rename " + std::to_string(failing) + " (" + name + ")");
    const fs::path out = folderWithEarlierSet("out" + std::to_string(failing));
    const std::map<std::string, std::string> earlier = resultsIn(out, names);
    const auto start = std::chrono::steady_clock::now();
    const CliResult result = runFaulty(out, std::to_string(failing));
    EXPECT_LT(std::chrono::steady_clock::now() - start, kBoundedTime);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("kintrace-cli: cannot replace " + (out / name).string() +
                              ": Permission denied; the earlier files are back in place\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(resultsIn(out, names), earlier);
    EXPECT_TRUE(fs::exists(out / "Kentrace.failed.log"));
    EXPECT_FALSE(hasStagingFolder(out));
  }

  // The third rename fails and so does every rename after it: the two files moved before it stay
  // the new run's, the message says so, and the next run (without faults) repairs the set.
  const auto& [third, thirdName] = commitRenames[2];
  const fs::path out = folderWithEarlierSet("mixed");
  const std::map<std::string, std::string> earlier = resultsIn(out, names);
  const CliResult mixed = runFaulty(out, std::to_string(third) + "-");
  EXPECT_EQ(mixed.status, 1);
  const std::string newFiles = commitRenames[0].second + ", " + commitRenames[1].second;
  EXPECT_NE(mixed.err.find("; putting the earlier files back failed too (cannot move " +
                           (out / commitRenames[1].second).string() +
                           " back: Permission denied), so of the result files in " + out.string() +
                           " these are this run's: " + newFiles),
            std::string::npos)
      << mixed.err;
  for (const std::string& name : names) {
    const bool isNew = name == commitRenames[0].second || name == commitRenames[1].second;
    if (isNew && name == kRunRecord) continue;
    EXPECT_EQ(readWholeFile(out / name), isNew ? otherSet.at(name) : earlier.at(name)) << name;
  }
  ASSERT_EQ(runFaulty(out, "").status, 0);
  EXPECT_EQ(resultsIn(out, names, true), otherSet);
  EXPECT_FALSE(hasStagingFolder(out));
}

}  // namespace
