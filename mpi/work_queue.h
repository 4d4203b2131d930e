#pragma once

// The work queue of a stage spread over the ranks (the programmes of a pass, the co-expression
// pairs), as pass_messages.h describes it: a serving rank sends a request (doubles, requestTag)
// that carries the results of its last grant, and rank 0 answers with a grant (ints, grantTag)
// whose first int is the number of items; a grant of none ends the stage for that rank.

#include <mpi.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "bounded_wait.h"

namespace kintrace::mpi {

// The bytes rank 0 sent and received.
struct QueueTraffic {
  std::size_t bytesSent = 0;
  std::size_t bytesReceived = 0;
};

// Rank 0's answer to a request from `rank`: the grant to send back.
using RequestAnswer = std::function<std::vector<int>(int rank, std::span<const double> request)>;

// Rank 0's side: answers the requests of ranks 1..ranks-1 of `comm` one at a time until each has
// been sent a grant of no item, adding the bytes to `traffic`. A rank not yet done that sends
// nothing for `rankTimeout` fails the stage with MpiFailure naming it, with `stage` (may be
// empty: "while the co-expression pairs were scored", say) after the ranks; so does a message that
// does not complete within `rankTimeout`.
void serveWorkQueue(MPI_Comm comm, int ranks, std::chrono::seconds rankTimeout,
                    std::string_view stage, const RequestAnswer& answer, QueueTraffic& traffic);

// A serving rank's side: sends `request` to rank 0 and receives its grant into `grant`, which must
// be large enough for any grant rank 0 may send. Each exchange is completed within `wait`.
void askForWork(MPI_Comm comm, const WaitLimit& wait, const std::vector<double>& request,
                std::vector<int>& grant);

// "rank R has not answered for S seconds (--rank-timeout)" for one rank, or the list of them with
// the reason there may be several: a rank that has stopped holds up the ranks it passes a
// broadcast on to, and nothing tells those apart from the one that stopped.
std::string silentRanksText(const std::vector<int>& silent, std::chrono::seconds timeout);

}  // namespace kintrace::mpi
