// One run at a time per output folder.
#include "output/output_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "record_lines.h"

namespace kintrace {
namespace {

namespace fs = std::filesystem;
using testing::readWholeFile;
using testing::ScratchFolder;

TEST(OutputFolderLock, SecondHolderFailsAtOnceOrWaitsForTheFirst) {
  ScratchFolder folder;
  auto first = std::make_unique<OutputFolderLock>();
  ASSERT_TRUE(first->acquire(folder.path(), false).ok);
  EXPECT_TRUE(fs::is_regular_file(folder.path() / ".kintrace.lock"));

  OutputFolderLock refused;
  const WriteStatus busy = refused.acquire(folder.path(), false);
  EXPECT_FALSE(busy.ok);
  EXPECT_EQ(busy.message, "another run is writing into " + folder.path().string() +
                              "; try again when it has finished");

  // Another folder is not affected.
  ScratchFolder other;
  OutputFolderLock elsewhere;
  EXPECT_TRUE(elsewhere.acquire(other.path(), false).ok);

  std::atomic<int> announced{0};
  std::atomic<bool> acquired{false};
  std::thread waiter([&] {
    OutputFolderLock second;
    const bool ok = second.acquire(folder.path(), true, [&] { ++announced; }).ok;
    acquired = ok;
  });
  for (int poll = 0; poll < 6000 && announced.load() == 0; ++poll) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(announced.load(), 1);
  EXPECT_FALSE(acquired.load());  // still waiting while the first holds the lock
  first.reset();
  waiter.join();
  EXPECT_TRUE(acquired.load());
  EXPECT_EQ(announced.load(), 1);

  // Released by its holder's end: a third holder gets it at once.
  OutputFolderLock third;
  EXPECT_TRUE(third.acquire(folder.path(), false).ok);
}

// A lock file that is a link or not a plain file is refused with a message naming it; the link's
// target is neither created nor changed.
TEST(OutputFolderLock, RefusesALinkOrAFifoAsLockFile) {
  ScratchFolder folder;
  ScratchFolder elsewhere;
  const fs::path lockFile = folder.path() / ".kintrace.lock";
  fs::create_symlink(elsewhere.path() / "target", lockFile);
  OutputFolderLock dangling;
  const WriteStatus refused = dangling.acquire(folder.path(), false);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.message, "cannot lock the output folder: " + lockFile.string() +
                                 " is a symbolic link, which is not followed; remove it");
  EXPECT_FALSE(fs::exists(elsewhere.path() / "target"));

  fs::remove(lockFile);
  ASSERT_EQ(::mkfifo(lockFile.c_str(), 0600), 0);
  OutputFolderLock fifo;
  const WriteStatus notPlain = fifo.acquire(folder.path(), true);
  EXPECT_FALSE(notPlain.ok);
  EXPECT_EQ(notPlain.message,
            "cannot lock the output folder: " + lockFile.string() + " is not a plain file; remove it");
}

}  // namespace
}  // namespace kintrace
