// One run at a time per output folder.
#include "output/output_lock.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <thread>

#include "record_lines.h"

namespace kintrace {
namespace {

namespace fs = std::filesystem;
using testing::readWholeFile;
using testing::ScratchFolder;

constexpr std::chrono::milliseconds kNoWait{0};
constexpr std::chrono::milliseconds kLongWait = std::chrono::minutes(10);

TEST(OutputFolderLock, SecondHolderFailsAtOnceOrWaitsForTheFirst) {
  ScratchFolder folder;
  auto first = std::make_unique<OutputFolderLock>();
  ASSERT_TRUE(first->acquire(folder.path(), kNoWait).ok);
  EXPECT_TRUE(fs::is_regular_file(folder.path() / ".kintrace.lock"));

  OutputFolderLock refused;
  const WriteStatus busy = refused.acquire(folder.path(), kNoWait);
  EXPECT_FALSE(busy.ok);
  EXPECT_EQ(busy.message, "another run (process " + std::to_string(::getpid()) +
                              ") is writing into " + folder.path().string() +
                              "; try again when it has finished");

  // Another folder is not affected.
  ScratchFolder other;
  OutputFolderLock elsewhere;
  EXPECT_TRUE(elsewhere.acquire(other.path(), kNoWait).ok);

  std::atomic<int> announced{0};
  std::atomic<bool> acquired{false};
  std::thread waiter([&] {
    OutputFolderLock second;
    const bool ok = second.acquire(folder.path(), kLongWait, [&] { ++announced; }).ok;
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
  EXPECT_TRUE(third.acquire(folder.path(), kNoWait).ok);
}

// A lock file that is a link or not a plain file is refused with a message naming it; the link's
// target is neither created nor changed.
TEST(OutputFolderLock, RefusesALinkOrAFifoAsLockFile) {
  ScratchFolder folder;
  ScratchFolder elsewhere;
  const fs::path lockFile = folder.path() / ".kintrace.lock";
  fs::create_symlink(elsewhere.path() / "target", lockFile);
  OutputFolderLock dangling;
  const WriteStatus refused = dangling.acquire(folder.path(), kNoWait);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.message, "cannot lock the output folder: " + lockFile.string() +
                                 " is a symbolic link, which is not followed; remove it");
  EXPECT_FALSE(fs::exists(elsewhere.path() / "target"));

  fs::remove(lockFile);
  ASSERT_EQ(::mkfifo(lockFile.c_str(), 0600), 0);
  OutputFolderLock fifo;
  const WriteStatus notPlain = fifo.acquire(folder.path(), kLongWait);
  EXPECT_FALSE(notPlain.ok);
  EXPECT_EQ(notPlain.message,
            "cannot lock the output folder: " + lockFile.string() + " is not a plain file; remove it");
}

// The lock file is private to its user and stays empty; a run that cannot take the lock within
// its time ends then, naming the holding process.
TEST(OutputFolderLock, LockFileIsPrivateAndAWaitEndsInItsTimeNamingTheHolder) {
  ScratchFolder folder;
  const fs::path lockFile = folder.path() / ".kintrace.lock";
  testing::writeFileBytes(lockFile, "");
  fs::permissions(lockFile, fs::perms::all);  // as earlier versions left it: open to all
  OutputFolderLock first;
  ASSERT_TRUE(first.acquire(folder.path(), kNoWait).ok);
  struct stat entry {};
  ASSERT_EQ(::lstat(lockFile.c_str(), &entry), 0);
  EXPECT_EQ(entry.st_mode & 07777, 0600u);
  EXPECT_EQ(readWholeFile(lockFile), "");

  int announced = 0;
  OutputFolderLock second;
  const auto start = std::chrono::steady_clock::now();
  const WriteStatus timedOut =
      second.acquire(folder.path(), std::chrono::milliseconds(300), [&] { ++announced; });
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(timedOut.ok);
  EXPECT_EQ(timedOut.message, "another run (process " + std::to_string(::getpid()) +
                                  ") is still writing into " + folder.path().string() +
                                  " after 0.3 s of waiting; try again when it has finished");
  EXPECT_EQ(announced, 1);
  EXPECT_GE(waited, std::chrono::milliseconds(300));
  EXPECT_LT(waited, std::chrono::seconds(5));

  // A fresh folder's lock file is created private.
  ScratchFolder fresh;
  OutputFolderLock third;
  ASSERT_TRUE(third.acquire(fresh.path(), kNoWait).ok);
  ASSERT_EQ(::lstat((fresh.path() / ".kintrace.lock").c_str(), &entry), 0);
  EXPECT_EQ(entry.st_mode & 07777, 0600u);
}

// A lock file removed or replaced while held is noticed: the holder no longer excludes others.
TEST(OutputFolderLock, NoticesALockFileRemovedOrReplacedWhileHeld) {
  ScratchFolder folder;
  const fs::path lockFile = folder.path() / ".kintrace.lock";
  const std::string lost = "the lock file " + lockFile.string() +
                           " was removed or replaced while this run held it, so another run may "
                           "be writing into " + folder.path().string();
  OutputFolderLock held;
  ASSERT_TRUE(held.acquire(folder.path(), kNoWait).ok);
  EXPECT_TRUE(held.stillHeld().ok);

  fs::remove(lockFile);
  EXPECT_EQ(held.stillHeld().message, lost);
  OutputFolderLock second;  // takes a lock of its own on a new file
  ASSERT_TRUE(second.acquire(folder.path(), kNoWait).ok);
  EXPECT_EQ(held.stillHeld().message, lost);
  EXPECT_TRUE(second.stillHeld().ok);

  testing::writeFileBytes(folder.path() / "other", "");
  fs::rename(folder.path() / "other", lockFile);
  EXPECT_FALSE(second.stillHeld().ok);
  EXPECT_FALSE(OutputFolderLock().stillHeld().ok);  // never acquired
}

// What `work` returns, run in a child process; nullopt when the child could not set itself up
// (exit status 77).
std::optional<std::string> inChild(const std::function<std::string()>& work) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    ::close(pipeEnds[0]);
    const std::string text = work();
    (void)!::write(pipeEnds[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  std::string message;
  char buffer[512];
  for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    message.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 77) {
    return std::nullopt;
  }
  return message;
}

// Another user's lock file is private to that user: a run cannot open it and ends at once with a
// message naming the file and its owner, instead of waiting. Root is not held to file modes, so
// the refused run is one of the unprivileged user "nobody" (uid 65534), in a child process.
TEST(OutputFolderLock, AnotherUsersLockFileIsRefusedAtOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
  ScratchFolder folder;
  fs::permissions(folder.path(), fs::perms::all | fs::perms::sticky_bit);
  OutputFolderLock root;
  ASSERT_TRUE(root.acquire(folder.path(), kNoWait).ok);
  const std::optional<std::string> message = inChild([&folder] {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(77);
    OutputFolderLock refused;
    const WriteStatus status = refused.acquire(folder.path(), kLongWait);
    return status.ok ? std::string("acquired") : status.message;
  });
  if (!message) GTEST_SKIP() << "cannot become nobody";
  EXPECT_EQ(*message, "cannot lock the output folder: cannot open " +
                          (folder.path() / ".kintrace.lock").string() +
                          " of another user (uid 0): Permission denied");
}

// A run of another user holding the lock of a shared folder is named at once, with that user,
// instead of being waited for: this run could not replace that user's results afterwards.
TEST(OutputFolderLock, AnotherUsersRunIsNamedAtOnceInsteadOfWaitedFor) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
  ScratchFolder folder;
  fs::permissions(folder.path(), fs::perms::all | fs::perms::sticky_bit);
  int held[2];
  int release[2];
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    ::close(held[0]);
    ::close(release[1]);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(77);
    OutputFolderLock lock;
    if (!lock.acquire(folder.path(), kNoWait).ok) ::_exit(1);
    (void)!::write(held[1], "held", 4);
    char ignored = 0;
    (void)!::read(release[0], &ignored, 1);  // until the parent closes its end
    ::_exit(0);
  }
  ::close(held[1]);
  ::close(release[0]);
  char word[4] = {};
  const bool holding = ::read(held[0], word, sizeof word) == 4;
  ::close(held[0]);
  if (!holding) {
    ::close(release[1]);
    int status = 0;
    ::waitpid(holder, &status, 0);
    GTEST_SKIP() << "cannot become nobody";
  }
  OutputFolderLock root;
  const auto start = std::chrono::steady_clock::now();
  const WriteStatus refused = root.acquire(folder.path(), std::chrono::seconds(3));
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  ::close(release[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  EXPECT_FALSE(refused.ok);
  EXPECT_LT(took.count(), 1.5);
  EXPECT_EQ(refused.message,
            "another run (process " + std::to_string(holder) + ") of another user (nobody, uid "
            "65534, the owner of " + (folder.path() / ".kintrace.lock").string() +
                ") is writing into " + folder.path().string() +
                "; this run would not be allowed to replace that user's results, so it does not "
                "wait: choose an output folder of your own");
}

// An output folder on a read-only file system is said to be one, whether its lock file is there
// or not. The file system is mounted in a mount namespace of a child process of its own.
TEST(OutputFolderLock, AFolderOnAReadOnlyFileSystemIsSaidToBeOne) {
  for (const bool lockFileThere : {false, true}) {
    SCOPED_TRACE(lockFileThere ? "lock file there" : "no lock file");
    ScratchFolder folder;
    const fs::path mounted = folder.path() / "ro";
    fs::create_directory(mounted);
    const std::optional<std::string> message = inChild([&]() -> std::string {
      if (::unshare(CLONE_NEWNS) != 0 ||
          ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=64k") != 0) {
        ::_exit(77);
      }
      if (lockFileThere) {
        OutputFolderLock first;
        if (!first.acquire(mounted, kNoWait).ok) return "the first lock failed";
      }
      if (::mount(nullptr, mounted.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        ::_exit(77);
      }
      OutputFolderLock lock;
      const WriteStatus status = lock.acquire(mounted, kNoWait);
      return status.ok ? "acquired" : status.message;
    });
    if (!message) GTEST_SKIP() << "cannot mount a file system here";
    EXPECT_EQ(*message, "cannot write into the output folder " + mounted.string() +
                            ": it is on a read-only file system (its lock file .kintrace.lock "
                            "cannot be created or opened for writing); choose a folder on a file "
                            "system that can be written");
  }
}

}  // namespace
}  // namespace kintrace
