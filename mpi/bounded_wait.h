#pragma once

// Waiting for another rank without waiting for ever. Every exchange of kintrace-mpi is started as
// a non-blocking MPI call and completed here: a rank that has stopped (a SIGSTOP, a hung node, a
// rank 0 that no longer answers) ends the job with a message naming what was waited for, instead
// of leaving the other ranks blocked inside MPI.

#include <mpi.h>

#include <chrono>
#include <functional>
#include <string>

namespace kintrace::mpi {

// How long this rank waits for one exchange, who it is and where the limit comes from (for the
// message). `explainTimeout`, when set, may say better who held the exchange up (a collective
// call cannot tell which rank is missing); an empty answer keeps the plain message.
struct WaitLimit {
  WaitLimit(std::chrono::seconds limitFor, int rankOf, const char* ruleOf = "--rank-timeout")
      : limit(limitFor), rank(rankOf), rule(ruleOf) {}

  std::chrono::seconds limit;
  int rank;
  const char* rule;
  std::function<std::string()> explainTimeout;
};

// Completes `request` (MPI_Test in a loop: a spin for the first milliseconds, then sleeps that
// grow to a millisecond between looks, so that a grant or a broadcast in flight is not slowed and
// a long wait takes no core).
// Throws MpiFailure when an MPI call fails, or when `wait.limit` passes first, with the text
// "rank R waited S seconds (RULE) for WHAT; ..." (or the explanation's text instead of the part
// before the semicolon). The request is then left pending: the
// caller must end the job (MPI_Abort), as for any MPI failure.
void completeWithin(MPI_Request& request, const WaitLimit& wait, const char* what);

}  // namespace kintrace::mpi
