// Writers replace plain files and links only, and never write a command's output over its input.
#include "output/replace_target.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "output/whole_file.h"
#include "test_support/scratch_folder.h"
#include "test_support/non_regular_entries.h"

namespace kintrace {
namespace {

namespace fs = std::filesystem;
using testing::entryKind;
using testing::makeSpecialEntry;
using testing::readWholeFile;
using testing::ShortScratchFolder;
using testing::SpecialEntry;
using testing::writeFileBytes;

// A FIFO, a socket or a folder at the target: the writer fails at once (a FIFO opened for
// writing would block until a reader came), names the entry's kind, leaves the entry as it was
// and no temporary file behind.
TEST(ReplaceTarget, WholeFileWriterLeavesEntriesThatAreNotPlainFiles) {
  struct Case {
    SpecialEntry kind;
    std::string described;
  };
  const std::vector<Case> cases = {
      {SpecialEntry::Fifo, "a FIFO (named pipe)"},
      {SpecialEntry::Socket, "a socket"},
      {SpecialEntry::Folder, "a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(nameOf(c.kind));
    const ShortScratchFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const fs::path target = folder.path() / "out.tsv";
    ASSERT_TRUE(makeSpecialEntry(c.kind, target));
    const mode_t kindBefore = entryKind(target);

    EXPECT_EQ(checkReplaceable(target).message,
              "cannot replace " + target.string() + ": it is " + c.described +
                  ", not a regular file");
    const WriteStatus written = writeWholeFile(target, "new\n");
    EXPECT_FALSE(written.ok);
    EXPECT_EQ(written.message, checkReplaceable(target).message);
    EXPECT_EQ(entryKind(target), kindBefore);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
  }
}

TEST(ReplaceTarget, PlainFilesLinksAndFreeNamesAreReplaceable) {
  const testing::ScratchFolder folder;
  writeFileBytes(folder.path() / "plain", "x");
  fs::create_symlink(folder.path() / "plain", folder.path() / "link");
  fs::create_symlink(folder.path() / "nowhere", folder.path() / "dangling");
  for (const char* name : {"plain", "link", "dangling", "absent"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(checkReplaceable(folder.path() / name).ok);
  }
}

// Output onto input is recognised by device and inode, whatever the names: the same path, a hard
// link, an input given through a link to the output. A link at the output pointing at an input
// is replaced itself, so the input is safe and the write goes ahead.
TEST(ReplaceTarget, OutputOntoAnInputIsRefusedByIdentityNotByName) {
  const testing::ScratchFolder folder;
  const fs::path table = folder.path() / "t.tsv";
  writeFileBytes(table, "a\tb\n");
  fs::create_hard_link(table, folder.path() / "hard.tsv");
  fs::create_symlink(table, folder.path() / "soft.tsv");
  writeFileBytes(folder.path() / "other.tsv", "c\n");
  struct Case {
    fs::path output;
    fs::path input;
    bool refused;
  };
  const std::vector<Case> cases = {
      {table, table, true},
      {folder.path() / "." / "t.tsv", table, true},
      {folder.path() / "hard.tsv", table, true},
      {table, folder.path() / "soft.tsv", true},
      {folder.path() / "soft.tsv", table, false},
      {folder.path() / "other.tsv", table, false},
      {folder.path() / "new.tsv", table, false},
      {table, folder.path() / "absent.tsv", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output.string() + " <- " + c.input.string());
    const std::vector<fs::path> inputs = {folder.path() / "other-input", c.input};
    const WriteStatus status = checkOutputTargets({&c.output, 1}, inputs);
    EXPECT_EQ(!status.ok, c.refused);
    if (c.refused) {
      EXPECT_EQ(status.message, "cannot write " + c.output.string() + ": it is the input " +
                                    c.input.string() + " of this command; choose another name");
    }
  }
  EXPECT_EQ(readWholeFile(table), "a\tb\n");
}

}  // namespace
}  // namespace kintrace
