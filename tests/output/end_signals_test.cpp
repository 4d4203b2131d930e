// End signals wait for the sections that hold them back, on whichever thread those run, once
// they are relayed; without a held section they end the process at once.
#include "output/end_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace kintrace {
namespace {

// Reads what the child writes until it ends or `limit` passes.
std::string readUntilEnd(int descriptor, std::chrono::milliseconds limit) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{descriptor, POLLIN, 0};
    if (::poll(&ready, 1, 50) <= 0) continue;
    char c = 0;
    if (::read(descriptor, &c, 1) != 1) break;
    text += c;
  }
  return text;
}

struct Ending {
  std::string written;  // by the child: H on entering the held section, R on leaving it
  int signal = 0;       // that ended the child, 0 when it exited
};

// A child that relays the end signals and, with `hold`, holds them back on a thread of its own for
// 300 ms; the parent sends SIGTERM once the child says it is ready.
Ending terminateChild(bool hold) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    const int out = pipeEnds[1];
    if (!relayEndSignals()) ::_exit(3);
    std::thread worker([&] {
      if (hold) {
        const EndSignalsHeld held;
        (void)!::write(out, "H", 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        (void)!::write(out, "R", 1);
      } else {
        (void)!::write(out, "H", 1);
      }
    });
    worker.join();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    (void)!::write(out, "X", 1);  // not reached when SIGTERM ended the process
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  Ending ending;
  char first = 0;
  if (::read(pipeEnds[0], &first, 1) == 1) {
    ending.written += first;
    ::kill(child, SIGTERM);
  }
  ending.written += readUntilEnd(pipeEnds[0], std::chrono::seconds(20));
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ending.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return ending;
}

TEST(EndSignals, TerminationWaitsForAHeldSectionOnAnotherThread) {
  const auto start = std::chrono::steady_clock::now();
  const Ending held = terminateChild(true);
  EXPECT_EQ(held.written, "HR");
  EXPECT_EQ(held.signal, SIGTERM);
  const Ending unheld = terminateChild(false);
  EXPECT_EQ(unheld.written, "H");
  EXPECT_EQ(unheld.signal, SIGTERM);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

}  // namespace
}  // namespace kintrace
