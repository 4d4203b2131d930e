// The estimate of a joint pass works in a temporary folder of its own and leaves none behind.
#include "engine/pass_estimate.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support/scratch_folder.h"

namespace kintrace {
namespace {

using testing::ScratchFolder;
using testing::writeFileBytes;

// TMPDIR set to `folder` while the object lives.
class TemporaryFolderSetTo {
 public:
  explicit TemporaryFolderSetTo(const std::filesystem::path& folder) {
    const char* earlier = std::getenv("TMPDIR");
    if (earlier != nullptr) earlier_ = earlier;
    hadOne_ = earlier != nullptr;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolderSetTo() {
    if (hadOne_) {
      ::setenv("TMPDIR", earlier_.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  TemporaryFolderSetTo(const TemporaryFolderSetTo&) = delete;
  TemporaryFolderSetTo& operator=(const TemporaryFolderSetTo&) = delete;

 private:
  std::string earlier_;
  bool hadOne_ = false;
};

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What a killed estimate left a day ago goes; one still in use (changed recently) and a folder of
// another name stay, and the estimate leaves no folder of its own.
TEST(PassEstimate, ClearsTheFoldersOfKilledEstimatesAndLeavesNoneOfItsOwn) {
  ScratchFolder scratch;
  const std::filesystem::path temporary = scratch.path() / "tmp";
  std::filesystem::create_directory(temporary);
  const auto make = [&](const std::string& name, bool stale) {
    const std::filesystem::path made = temporary / name;
    std::filesystem::create_directory(made);
    writeFileBytes(made / "Kentrace.running.log", "a killed estimate's");
    std::filesystem::permissions(made, std::filesystem::perms::owner_all);
    if (stale) {
      const auto twoDaysAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
      std::filesystem::last_write_time(made / "Kentrace.running.log", twoDaysAgo);
      std::filesystem::last_write_time(made, twoDaysAgo);
    }
  };
  make("kintrace-estimate-a1B2c3", true);
  make("kintrace-estimate-d4E5f6", false);
  make("someone-elses-g7H8i9", true);

  RunRequest request;
  request.dataFile = KINTRACE_SOURCE_DIR "/examples/two_time_courses.dat";
  request.settings.threadCount = 1;
  PassEstimate estimate;
  {
    TemporaryFolderSetTo redirected(temporary);
    const Status status = estimateJointPass(request, estimate);
    ASSERT_TRUE(status.ok()) << status.message();
  }
  EXPECT_EQ(estimate.programmes, 8);  // 4 variables in 2 courses, each with a null space
  EXPECT_EQ(namesIn(temporary),
            (std::vector<std::string>{"kintrace-estimate-d4E5f6", "someone-elses-g7H8i9"}));
}

}  // namespace
}  // namespace kintrace
