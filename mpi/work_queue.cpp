// Both sides of a stage's work queue: rank 0 answering requests, a serving rank asking.
#include "work_queue.h"

#include <thread>

#include "mpi_call.h"
#include "pass_messages.h"

namespace kintrace::mpi {

namespace {

using Clock = std::chrono::steady_clock;

// How long rank 0's serving thread sleeps between looks for a request: short against a grant's
// work (milliseconds and more), long enough not to take a core from the working threads.
constexpr std::chrono::microseconds pollInterval{50};

// Throws MpiFailure naming the ranks not yet done that were last heard from more than `timeout`
// ago.
void throwOnSilentRank(const std::vector<Clock::time_point>& lastHeard,
                       const std::vector<bool>& done, std::chrono::seconds timeout,
                       std::string_view stage) {
  const Clock::time_point now = Clock::now();
  std::vector<int> silent;
  for (std::size_t rank = 1; rank < lastHeard.size(); ++rank) {
    if (!done[rank] && now - lastHeard[rank] > timeout) silent.push_back(static_cast<int>(rank));
  }
  if (silent.empty()) return;
  std::string text = silentRanksText(silent, timeout);
  if (!stage.empty()) text += " " + std::string(stage);
  throw MpiFailure(text + "; the job ends and no result file is replaced");
}

}  // namespace

std::string silentRanksText(const std::vector<int>& silent, std::chrono::seconds timeout) {
  const std::string seconds = std::to_string(timeout.count()) + " seconds (--rank-timeout)";
  if (silent.size() == 1) {
    return "rank " + std::to_string(silent[0]) + " has not answered for " + seconds;
  }
  std::string names;
  for (int rank : silent) names += (names.empty() ? "" : ", ") + std::to_string(rank);
  return "ranks " + names + " have not answered for " + seconds +
         " (one that has stopped holds up those it passes the pass's networks on to)";
}

void serveWorkQueue(MPI_Comm comm, int ranks, std::chrono::seconds rankTimeout,
                    std::string_view stage, const RequestAnswer& answer, QueueTraffic& traffic) {
  int serving = ranks - 1;
  std::vector<double> request;
  // When each rank was last heard from, and whether it has had its empty grant.
  std::vector<Clock::time_point> lastHeard(static_cast<std::size_t>(ranks), Clock::now());
  std::vector<bool> done(static_cast<std::size_t>(ranks), false);
  while (serving > 0) {
    int waiting = 0;
    MPI_Status status;
    checkMpi(MPI_Iprobe(MPI_ANY_SOURCE, requestTag, comm, &waiting, &status),
             "waiting for a request");
    if (!waiting) {
      throwOnSilentRank(lastHeard, done, rankTimeout, stage);
      std::this_thread::sleep_for(pollInterval);
      continue;
    }
    const int source = status.MPI_SOURCE;
    lastHeard[static_cast<std::size_t>(source)] = Clock::now();
    int length = 0;
    checkMpi(MPI_Get_count(&status, MPI_DOUBLE, &length), "sizing a request");
    request.resize(static_cast<std::size_t>(length));
    MPI_Request received = MPI_REQUEST_NULL;
    checkMpi(MPI_Irecv(request.data(), length, MPI_DOUBLE, source, requestTag, comm, &received),
             "receiving a request");
    completeWithin(received, {rankTimeout, 0}, "the rest of a request it had begun to receive");
    traffic.bytesReceived += request.size() * sizeof(double);

    const std::vector<int> grant = answer(source, request);
    MPI_Request sent = MPI_REQUEST_NULL;
    checkMpi(MPI_Isend(grant.data(), static_cast<int>(grant.size()), MPI_INT, source, grantTag,
                       comm, &sent),
             "sending a grant");
    completeWithin(sent, {rankTimeout, 0}, "a rank to take its grant");
    traffic.bytesSent += grant.size() * sizeof(int);
    if (grant[0] == 0) {
      --serving;
      done[static_cast<std::size_t>(source)] = true;
    }
  }
}

void askForWork(MPI_Comm comm, const WaitLimit& wait, const std::vector<double>& request,
                std::vector<int>& grant) {
  MPI_Request sent = MPI_REQUEST_NULL;
  checkMpi(MPI_Isend(request.data(), static_cast<int>(request.size()), MPI_DOUBLE, 0, requestTag,
                     comm, &sent),
           "sending a request");
  completeWithin(sent, wait, "rank 0 to take its request");
  MPI_Request received = MPI_REQUEST_NULL;
  checkMpi(MPI_Irecv(grant.data(), static_cast<int>(grant.size()), MPI_INT, 0, grantTag, comm,
                     &received),
           "receiving a grant");
  completeWithin(received, wait, "a grant from rank 0");
}

}  // namespace kintrace::mpi
