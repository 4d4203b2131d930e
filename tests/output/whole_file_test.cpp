#include "output/whole_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "test_support/scratch_folder.h"

namespace kintrace {
namespace {

using testing::readWholeFile;

// The check sees the complete temporary file; when it fails, the earlier file stays as it was and
// no temporary file is left; when it passes, the new contents take the file's place.
TEST(WholeFileWriter, ChecksTheWrittenFileBeforeItTakesThePlace) {
  const testing::ScratchFolder scratch;
  const std::filesystem::path& folder = scratch.path();
  const std::filesystem::path path = folder / "out.dat";
  ASSERT_TRUE(writeWholeFile(path, "earlier\n").ok);

  std::string seen;
  const WriteStatus refused = writeWholeFile(path, "later\n", [&](const std::filesystem::path& t) {
    seen = readWholeFile(t);
    return WriteStatus::failure("does not read back");
  });
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.message, "does not read back");
  EXPECT_EQ(seen, "later\n");
  EXPECT_EQ(readWholeFile(path), "earlier\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            1);

  EXPECT_TRUE(writeWholeFile(path, "later\n", [](const std::filesystem::path&) {
                return WriteStatus::success();
              }).ok);
  EXPECT_EQ(readWholeFile(path), "later\n");
}

// A link planted where the result goes is replaced, never written through: the file it points at
// keeps its contents. (The temporary file has 64 random bits in its name and is created
// exclusively, so a link cannot be planted there in advance.)
TEST(WholeFileWriter, ReplacesALinkAtThePathWithoutWritingThroughIt) {
  const testing::ScratchFolder scratch;
  const std::filesystem::path& folder = scratch.path();
  const std::filesystem::path victim = folder / "victim.txt";
  std::ofstream(victim) << "someone else's\n";
  const std::filesystem::path path = folder / "out.tsv";
  std::filesystem::create_symlink(victim, path);

  ASSERT_TRUE(writeWholeFile(path, "new\n").ok);
  EXPECT_EQ(readWholeFile(victim), "someone else's\n");
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_EQ(readWholeFile(path), "new\n");
}

}  // namespace
}  // namespace kintrace
