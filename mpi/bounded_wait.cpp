// Completing a non-blocking MPI call within a time limit.
#include "bounded_wait.h"

#include <algorithm>
#include <string>
#include <thread>

#include "mpi_call.h"

namespace kintrace::mpi {

namespace {

using Clock = std::chrono::steady_clock;

// A wait shorter than this is a spin (a grant, a broadcast in flight, whose pieces move only while
// both sides look); a longer one sleeps between looks, up to longestSleep (rank 0 computing the
// consensus or reading the next run's file). With a spin of 0.2 ms the passes of a generated
// N = 100, K = 2 run on two ranks took 3 % longer than with blocking calls; with 5 ms, 1 %.
constexpr std::chrono::microseconds spinTime{5000};
constexpr std::chrono::microseconds firstSleep{20};
constexpr std::chrono::microseconds longestSleep{1000};

}  // namespace

void completeWithin(MPI_Request& request, const WaitLimit& wait, const char* what) {
  const Clock::time_point start = Clock::now();
  std::chrono::microseconds sleep = firstSleep;
  for (;;) {
    int done = 0;
    checkMpi(MPI_Test(&request, &done, MPI_STATUS_IGNORE), what);
    if (done) return;
    const Clock::duration waited = Clock::now() - start;
    if (waited > wait.limit) {
      std::string text = wait.explainTimeout ? wait.explainTimeout() : std::string();
      if (text.empty()) {
        text = "rank " + std::to_string(wait.rank) + " waited " +
               std::to_string(wait.limit.count()) + " seconds (" + wait.rule + ") for " + what;
      }
      throw MpiFailure(text + "; the job ends and no result file is replaced");
    }
    if (waited < spinTime) continue;
    std::this_thread::sleep_for(sleep);
    sleep = std::min(longestSleep, sleep * 2);
  }
}

}  // namespace kintrace::mpi
