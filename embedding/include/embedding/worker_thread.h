#pragma once

#include <functional>
#include <thread>

namespace kintrace::embedding {

// Starts `work` on a new thread that cannot receive the asynchronous signals (SIGINT, SIGTERM,
// SIGALRM, ...), so that they reach the calling thread, where the host language handles them, and
// never interrupt a system call of the work. Throws std::system_error when no thread can be made.
std::thread startWithSignalsBlocked(std::function<void()> work);

}  // namespace kintrace::embedding
