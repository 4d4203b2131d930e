#include "embedding/worker_thread.h"

#include <signal.h>

#include <utility>

namespace kintrace::embedding {

std::thread startWithSignalsBlocked(std::function<void()> work) {
  sigset_t blocked;
  sigset_t previous;
  sigemptyset(&blocked);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGCHLD,
                     SIGWINCH}) {
    sigaddset(&blocked, signal);
  }
  // The new thread inherits the mask in force when it is created.
  pthread_sigmask(SIG_BLOCK, &blocked, &previous);
  std::thread thread;
  try {
    thread = std::thread(std::move(work));
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return thread;
}

}  // namespace kintrace::embedding
