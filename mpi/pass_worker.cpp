// A serving rank: its copy of the programmes' data and its side of the work queue.
#include "pass_worker.h"

#include <chrono>
#include <csignal>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/joint_state.h"
#include "engine/pass_solver.h"
#include "pair_worker.h"
#include "pass_messages.h"
#include "work_queue.h"

namespace kintrace::mpi {

namespace {

// Numerical warnings of a serving rank go to its stderr, marked with the rank.
class RankWarnings final : public NumericalWarningSink {
 public:
  explicit RankWarnings(int rank) : rank_(rank) {}
  void warn(std::string_view message) override {
    std::cerr << "warning (rank " << rank_ << "): " << message << '\n';
  }

 private:
  int rank_;
};

// One pass of the work queue: requests, solves, answers, until an empty grant. The threads'
// storage comes from `workspaces`, kept for every grant of every pass. Returns whether the rank
// was given any programme.
bool servePass(JointState& run, MPI_Comm comm, const WaitLimit& wait, int threadCount,
               RankWarnings& warnings, int dieAfterFirstGrant, ProgrammeWorkspaces& workspaces) {
  const int n = run.variableCount;
  double busySeconds = 0.0;
  std::vector<PassProgramme> granted;
  std::vector<int> positions;
  std::vector<double> request;
  std::vector<int> grant(1 + 3 * static_cast<std::size_t>(threadCount));
  bool given = false;
  for (;;) {
    request.assign(requestHeaderSize, 0.0);
    request[0] = threadCount;
    request[1] = busySeconds;
    request[2] = static_cast<double>(granted.size());
    for (std::size_t g = 0; g < granted.size(); ++g) {
      const PassProgramme& p = granted[g];
      request.insert(request.end(),
                     {static_cast<double>(positions[g]), static_cast<double>(p.result.returnCode),
                      p.result.objective, static_cast<double>(static_cast<int>(p.result.outcome))});
      const Matrix& rows = run.programmeRows(p.k);
      for (int t = 1; t <= n; ++t) request.push_back(rows(p.i, t));
    }
    askForWork(comm, wait, request, grant);
    const int count = grant[0];
    if (count == 0) return given;
    given = true;
    granted.clear();
    positions.clear();
    for (int g = 0; g < count; ++g) {
      const std::size_t at = 1 + 3 * static_cast<std::size_t>(g);
      positions.push_back(grant[at]);
      granted.push_back({grant[at + 1], grant[at + 2], {}});
    }
    const auto began = std::chrono::steady_clock::now();
    solveProgrammesOnThreads(run, granted, threadCount, &warnings, nullptr, workspaces);
    busySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (dieAfterFirstGrant != 0) std::raise(dieAfterFirstGrant);
  }
}

}  // namespace

void servePasses(MPI_Comm comm, const WaitLimit& wait, std::chrono::seconds firstCommandAllowance,
                 int threadCount, int dieAfterFirstGrant) {
  JointState run;
  RankWarnings warnings(wait.rank);
  ProgrammeWorkspaces workspaces;
  bool dieOnNextPass = false;
  WaitLimit forCommand{wait.limit + firstCommandAllowance, wait.rank,
                       firstCommandAllowance.count() > 0 ? "twice --rank-timeout plus --wait"
                                                         : wait.rule};
  for (;;) {
    const CommandHeader header = broadcastCommand({}, comm, forCommand);
    forCommand = wait;
    switch (header.command) {
      case Command::Setup:
        run = JointState{};
        broadcastRunConstants(run, comm, wait);
        break;
      case Command::Pass: {
        broadcastPassState(run, comm, wait);
        // A rank given no programme in its first pass dies once it has the next pass's networks,
        // before it asks for work: rank 0 then waits for its request.
        if (dieOnNextPass) std::raise(dieAfterFirstGrant);
        const bool given =
            servePass(run, comm, wait, threadCount, warnings, dieAfterFirstGrant, workspaces);
        dieOnNextPass = dieAfterFirstGrant != 0 && !given;
        break;
      }
      case Command::Pairs:
        servePairs(comm, wait, threadCount, header.value, dieAfterFirstGrant);
        break;
      case Command::Finish:
        return;
    }
  }
}

}  // namespace kintrace::mpi
