// The co-expression pairs scored on the ranks of this job by DistributedPairScorer, the other
// ranks serving as in kintrace-mpi: the matrix has the bits of one process's threads and progress
// counts every pair; a stop request once a tenth of the pairs is scored ends the stage on every
// rank with most pairs never scored, and the ranks then take the next command (the job ends).
// Run under mpirun on any rank count; exits 0 when every check holds, else prints what failed.
#include <mpi.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "distributed_pair_scorer.h"
#include "engine/run_observer.h"
#include "mpi_call.h"
#include "pass_messages.h"
#include "pass_worker.h"

namespace {

using kintrace::Matrix;

// Asks to stop once `after` pairs are counted.
class StopAfterPairs final : public kintrace::RunObserver {
 public:
  StopAfterPairs(const std::atomic<long long>& scored, long long after)
      : scored_(scored), after_(after) {}
  void onProgress(const kintrace::RunProgress&) override {}
  bool cancelRequested() const override { return scored_.load() >= after_; }

 private:
  const std::atomic<long long>& scored_;
  long long after_;
};

int failures = 0;
void check(bool holds, const std::string& what) {
  if (holds) return;
  std::printf("FAIL: %s\n", what.c_str());
  ++failures;
}

// 120 genes over 30 samples of smooth courses of different magnitudes.
Matrix expressionTable() {
  Matrix expression(120, 30);
  for (int j = 1; j <= 30; ++j)
    for (int i = 1; i <= 120; ++i)
      expression(i, j) = 0.5 + 0.45 * std::sin(0.37 * i * j + i) * (1.0 + 0.01 * i);
  return expression;
}

int rankZero(MPI_Comm comm) {
  const Matrix expression = expressionTable();
  const kintrace::MutualInformationPairs pairs(expression, 2);
  Matrix expected(120, 120);
  pairs.scoreInto(0, pairs.pairCount(), expected, 1, nullptr, nullptr);
  kintrace::mpi::DistributedPairScorer scorer(comm, nullptr, std::chrono::seconds(60));

  std::atomic<long long> counted{0};
  kintrace::PairProgress progress(pairs.pairCount(), [&](long long scored, long long) {
    counted.store(scored);
  });
  Matrix information(120, 120);
  scorer.scorePairs(pairs, information, {.threadCount = 2, .progress = &progress});
  check(std::memcmp(information.data(), expected.data(),
                    expected.values().size() * sizeof(double)) == 0,
        "the ranks' matrix differs from one process's");
  check(counted.load() == pairs.pairCount(),
        "progress counted " + std::to_string(counted.load()) + " of " +
            std::to_string(pairs.pairCount()) + " pairs");

  // Stopped at a tenth: the chunks in hand are finished, no other is handed out.
  std::atomic<long long> scoredBeforeStop{0};
  kintrace::PairProgress stopping(pairs.pairCount(), [&](long long scored, long long) {
    scoredBeforeStop.store(scored);
  });
  const StopAfterPairs stop(scoredBeforeStop, pairs.pairCount() / 10);
  Matrix partial(120, 120);
  scorer.scorePairs(pairs, partial,
                    {.threadCount = 2, .observer = &stop, .progress = &stopping});
  long long zeros = 0;
  for (int i = 1; i <= 120; ++i)
    for (int j = i; j <= 120; ++j) zeros += partial(i, j) == 0.0 ? 1 : 0;
  check(zeros > pairs.pairCount() / 2,
        "after a stop at a tenth of the pairs, only " + std::to_string(zeros) + " of " +
            std::to_string(pairs.pairCount()) + " were left unscored");
  check(!scorer.failed(), "the scorer reports a failed MPI call");
  kintrace::mpi::broadcastCommand({kintrace::mpi::Command::Finish, 0}, comm,
                                  {std::chrono::seconds(60), 0});
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  int provided = 0;
  if (MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided) != MPI_SUCCESS) return 1;
  const MPI_Comm comm = MPI_COMM_WORLD;
  int rank = 0;
  MPI_Comm_rank(comm, &rank);
  MPI_Comm_set_errhandler(comm, MPI_ERRORS_RETURN);
  int status = 0;
  try {
    if (rank == 0) {
      status = rankZero(comm) == 0 ? 0 : 1;
    } else {
      kintrace::mpi::servePasses(comm, {std::chrono::seconds(120), rank}, std::chrono::seconds(0),
                                 1, 0);
    }
  } catch (const std::exception& error) {
    std::printf("FAIL (rank %d): %s\n", rank, error.what());
    MPI_Abort(comm, 1);
  }
  if (rank == 0 && status == 0) {
    std::printf("the ranks score the pairs to the same bits and stop together\n");
  }
  MPI_Finalize();
  return status;
}
