// Rank 0's side of a distributed pass: broadcasts, the work queue, its own share of the work.
#include "distributed_pass_solver.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <iomanip>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/pass_reports.h"
#include "engine/run_observer.h"
#include "pass_messages.h"
#include "work_queue.h"

namespace kintrace::mpi {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The positions of the pass's programmes, costliest first, handed out one claim at a time to
// rank 0's threads and to the serving ranks. Equal estimates keep log order.
class ProgrammeQueue {
 public:
  // Each estimate is computed once, before the sort, so the comparison only reads stored numbers.
  // The estimates are taken from the run as it stands when the queue is built.
  ProgrammeQueue(const JointState& run, std::span<const PassProgramme> programmes)
      : order_(programmes.size()) {
    std::iota(order_.begin(), order_.end(), 0);
    std::vector<double> cost(programmes.size());
    for (std::size_t p = 0; p < programmes.size(); ++p) {
      cost[p] = rowProgrammeCostEstimate(run, programmes[p].k, programmes[p].i);
    }
    // Costly programmes go out first, so that a long one is less likely to start when the rest of
    // the queue is already empty. Costs of 5, 9 and 5 give the order 1, 0, 2.
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
      return cost[static_cast<std::size_t>(a)] > cost[static_cast<std::size_t>(b)];
    });
  }

  // Up to `wanted` positions not handed out yet (none once the run is asked to stop).
  std::vector<int> claim(int wanted, const RunObserver* observer) {
    std::vector<int> claimed;
    // A stop request gives the same empty answer as a drained queue, so a local thread returns and
    // a serving rank gets a grant of zero through their ordinary paths.
    if (cancelRequested(observer)) return claimed;
    const std::lock_guard<std::mutex> lock(mutex_);
    // The last claim may be short: with 10 positions, 8 of them handed out, a claim for 4 returns
    // 2.
    while (static_cast<int>(claimed.size()) < wanted && next_ < order_.size()) {
      claimed.push_back(order_[next_++]);
    }
    return claimed;
  }

 private:
  std::vector<int> order_;
  std::size_t next_ = 0;
  std::mutex mutex_;
};

}  // namespace

// solvers_ is sized from threadCount_, which the class declares earlier and so initialises first.
// The lower bound of 1 also keeps the report's division by the thread count defined.
DistributedPassSolver::DistributedPassSolver(MPI_Comm comm, int threadCount, std::ostream* report,
                                             std::chrono::seconds rankTimeout)
    : comm_(comm),
      threadCount_(std::max(1, threadCount)),
      report_(report),
      solvers_(static_cast<std::size_t>(threadCount_)),
      rankTimeout_(rankTimeout) {
  checkMpi(MPI_Comm_size(comm_, &ranks_), "asking the number of ranks");
}

// Clearing constantsSent_ makes the next pass broadcast this run's constants; otherwise the
// serving ranks would go on with those of the run before.
void DistributedPassSolver::beginRun() {
  ++run_;
  pass_ = 0;
  constantsSent_ = false;
}

// An empty pass returns before any message is sent and is not counted in pass_. Only an MpiFailure
// sets failed_; other exceptions go through with the flag unchanged.
void DistributedPassSolver::solvePass(JointState& run, std::span<PassProgramme> programmes,
                                      const PassContext& context) {
  if (programmes.empty()) return;
  try {
    solveAndServe(run, programmes, context);
  } catch (const MpiFailure&) {
    failed_ = true;
    throw;
  }
}

std::string DistributedPassSolver::ranksWithoutARequest() const {
  std::vector<int> silent;
  for (int rank = 1; rank < ranks_; ++rank) {
    int waiting = 0;
    // The probe looks at a pending request without receiving it, so the message stays there to be
    // received later.
    if (MPI_Iprobe(rank, requestTag, comm_, &waiting, MPI_STATUS_IGNORE) != MPI_SUCCESS) return {};
    if (!waiting) silent.push_back(rank);
  }
  if (silent.empty()) return {};
  return silentRanksText(silent, rankTimeout_) + ": the pass's networks did not reach " +
         (silent.size() == 1 ? "it" : "them");
}

void DistributedPassSolver::solveAndServe(JointState& run, std::span<PassProgramme> programmes,
                                          const PassContext& context) {
  ++pass_;
  const Clock::time_point start = Clock::now();
  QueueTraffic traffic;
  int solvedElsewhere = 0;
  const int n = run.variableCount;
  const int count = static_cast<int>(programmes.size());
  if (ranks_ > 1) {
    const WaitLimit wait{rankTimeout_, 0};
    if (!constantsSent_) {
      broadcastCommand({Command::Setup, 0}, comm_, wait);
      // The byte count of one broadcast is multiplied by the receiving ranks: 1000 bytes on 4
      // ranks count as 3000.
      traffic.bytesSent +=
          static_cast<std::size_t>(ranks_ - 1) * broadcastRunConstants(run, comm_, wait);
      constantsSent_ = true;
    }
    broadcastCommand({Command::Pass, count}, comm_, wait);
    // Every rank that has the pass's networks asks for work at once; those that have not asked
    // when the broadcast times out are the ones that hold it up.
    WaitLimit forState = wait;
    forState.explainTimeout = [this] { return ranksWithoutARequest(); };
    traffic.bytesSent +=
        static_cast<std::size_t>(ranks_ - 1) * broadcastPassState(run, comm_, forState);
  }

  ProgrammeQueue queue(run, programmes);
  SolvedProgrammeCounter progress(context.observer, count);
  SerialisedWarningSink warnings(context.warnings);

  // Rank 0's own threads: each claims one programme at a time until the queue is empty.
  std::vector<double> busySeconds(static_cast<std::size_t>(threadCount_), 0.0);
  // A thread writes only its own slot of these two vectors, so they need no lock; they are read
  // after the threads have joined.
  std::vector<double> longestSeconds(static_cast<std::size_t>(threadCount_), 0.0);
  std::exception_ptr threadError;
  std::mutex errorMutex;
  auto solveLocally = [&](int thread) {
    // An exception that left the thread's function would end the process, so the first one is kept
    // here and rethrown on the calling thread after the join.
    try {
      std::unique_ptr<RowProgrammeSolver>& solver = solvers_[static_cast<std::size_t>(thread)];
      if (!solver) solver = std::make_unique<RowProgrammeSolver>();
      for (;;) {
        const std::vector<int> claimed = queue.claim(1, context.observer);
        if (claimed.empty()) return;
        const Clock::time_point began = Clock::now();
        PassProgramme& p = programmes[static_cast<std::size_t>(claimed[0])];
        p.result =
            solver->solve(run, p.k, p.i, context.warnings == nullptr ? nullptr : &warnings);
        const double seconds = secondsSince(began);
        busySeconds[static_cast<std::size_t>(thread)] += seconds;
        double& longest = longestSeconds[static_cast<std::size_t>(thread)];
        longest = std::max(longest, seconds);
        progress.solved(1);
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(errorMutex);
      if (!threadError) threadError = std::current_exception();
    }
  };

  std::vector<double> rankBusySeconds(static_cast<std::size_t>(ranks_), 0.0);
  {
    // The threads use the queue, counters and solvers by reference. The jthread destructors join
    // at the end of this block, also when serving throws, before those locals go away.
    std::vector<std::jthread> threads;
    for (int t = 0; t < threadCount_; ++t) threads.emplace_back(solveLocally, t);

    // Each request carries the results of the rank's last grant and asks for more.
    const RequestAnswer answer = [&](int rank, std::span<const double> request) {
      const int wanted = static_cast<int>(request[0]);
      // Assigned, not added: the report uses the last figure a rank sent in this pass.
      rankBusySeconds[static_cast<std::size_t>(rank)] = request[1];
      const int results = static_cast<int>(request[2]);
      // Results lie back to back after the request header, each holding position, return code,
      // objective, outcome and then n row values. A request with no results skips the loop.
      for (int r = 0; r < results; ++r) {
        const double* result =
            request.data() + requestHeaderSize + static_cast<std::size_t>(r) * resultSize(n);
        PassProgramme& p = programmes[static_cast<std::size_t>(result[0])];
        p.result.returnCode = static_cast<int>(result[1]);
        p.result.objective = result[2];
        p.result.outcome = static_cast<RowProgrammeOutcome>(static_cast<int>(result[3]));
        Matrix& rows = run.programmeRows(p.k);
        // The matrix columns count from 1 and the buffer from 0, so t = 1 reads the first value
        // after the result header.
        for (int t = 1; t <= n; ++t) {
          rows(p.i, t) = result[resultHeaderSize + static_cast<std::size_t>(t - 1)];
        }
      }
      progress.solved(results);
      solvedElsewhere += results;
      const std::vector<int> claimed = queue.claim(wanted, context.observer);
      // The grant is a count followed by three ints per programme: two programmes make 7 ints, and
      // an empty claim sends just a 0.
      std::vector<int> grant(1, static_cast<int>(claimed.size()));
      for (int position : claimed) {
        const PassProgramme& p = programmes[static_cast<std::size_t>(position)];
        grant.insert(grant.end(), {position, p.k, p.i});
      }
      return grant;
    };
    // Serving stays on the calling thread because main.cpp starts MPI with MPI_THREAD_FUNNELED,
    // which allows MPI calls from the main thread only.
    serveWorkQueue(comm_, ranks_, rankTimeout_, "", answer, traffic);
  }  // rank 0's threads join here
  if (threadError) std::rethrow_exception(threadError);

  if (report_ != nullptr) {
    const double wall = secondsSince(start);
    double rank0Busy = 0.0;
    for (double seconds : busySeconds) rank0Busy += seconds;
    // Four threads busy for 8 s in total count as 2 s for rank 0, which makes its figure
    // comparable with wall time.
    rankBusySeconds[0] = rank0Busy / threadCount_;
    double busy = 0.0;
    for (double seconds : rankBusySeconds) busy += seconds;
    // With 2 ranks, 10 s of wall time and busy times of 9 s and 7 s, idle is 1 - 16/20 = 0.2,
    // printed as 20.0%. A negative result is printed as 0.
    const double idle = wall > 0.0 ? 1.0 - busy / (wall * ranks_) : 0.0;
    const double longest = *std::max_element(longestSeconds.begin(), longestSeconds.end());
    if (run_ > 1) *report_ << "run " << run_ << ", ";
    *report_ << "pass " << pass_ << ": " << count << " programmes on " << ranks_ << " ranks in "
             << std::fixed << std::setprecision(3) << wall << " s, " << traffic.bytesSent << " bytes sent, "
             << traffic.bytesReceived << " bytes received, " << solvedElsewhere
             << " solved by the other ranks, idle " << std::setprecision(1)
             << 100.0 * std::max(0.0, idle) << "%, longest programme on rank 0 "
             << std::setprecision(4) << longest << " s, rank 0 solving " << rank0Busy << " s"
             << std::endl;
    report_->unsetf(std::ios::fixed);
  }
}

}  // namespace kintrace::mpi
