#pragma once

#include <csignal>

namespace kintrace {

// Holds back, while it lives, the signals by which a user or the system asks a program to end
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT): one that arrives meanwhile takes effect afterwards. In the
// calling thread always; in every thread of the process once relayEndSignals has been called.
// SIGKILL cannot be held back.
class EndSignalsHeld {
 public:
  EndSignalsHeld();
  ~EndSignalsHeld();
  EndSignalsHeld(const EndSignalsHeld&) = delete;
  EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// For programs with threads that this program does not create (an MPI library's, for instance):
// blocks the end signals in the calling thread, so that every thread created from it afterwards
// starts with them blocked, and hands them to a thread of its own, which waits until no
// EndSignalsHeld lives anywhere in the process and then ends the process with the signal, as its
// default action would have. Call once, at the start of main, before any other thread exists.
// Returns false when the system refused (the signals then keep their usual effect).
bool relayEndSignals();

}  // namespace kintrace
