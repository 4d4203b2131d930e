#include "output/end_signals.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

namespace kintrace {
namespace {

sigset_t endSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&signals, signal);
  return signals;
}

// The sections that hold the end signals back, counted across threads for the relay.
struct HeldSections {
  std::mutex mutex;
  std::condition_variable ended;
  int count = 0;
};

HeldSections& heldSections() {
  static HeldSections sections;
  return sections;
}

// Waits for an end signal, then for every held section to end, and ends the process with the
// signal. The lock stays taken, so that no section starts between the wait and the end.
[[noreturn]] void relayLoop(sigset_t signals) {
  for (;;) {
    int signal = 0;
    if (sigwait(&signals, &signal) != 0) continue;
    HeldSections& sections = heldSections();
    std::unique_lock lock(sections.mutex);
    sections.ended.wait(lock, [&] { return sections.count == 0; });
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);  // sent to this thread, the only one that takes it: the default action ends all
    std::_Exit(128 + signal);  // a signal whose handler returned (none is installed here)
  }
}

}  // namespace

EndSignalsHeld::EndSignalsHeld() {
  const sigset_t signals = endSignals();
  pthread_sigmask(SIG_BLOCK, &signals, &previous_);
  HeldSections& sections = heldSections();
  const std::lock_guard lock(sections.mutex);
  ++sections.count;
}

EndSignalsHeld::~EndSignalsHeld() {
  HeldSections& sections = heldSections();
  {
    const std::lock_guard lock(sections.mutex);
    --sections.count;
  }
  sections.ended.notify_all();
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

bool relayEndSignals() {
  const sigset_t signals = endSignals();
  if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return false;
  try {
    std::thread(relayLoop, signals).detach();
  } catch (const std::system_error&) {
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    return false;
  }
  return true;
}

}  // namespace kintrace
