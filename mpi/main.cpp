// kintrace-mpi: an inference whose co-expression pairs and joint passes are spread over the ranks
// of an MPI job. Run as `mpirun -n R kintrace-mpi infer DATAFILE [options of kintrace-cli infer]`.
// Rank 0 does everything kintrace-cli infer does; the other ranks score co-expression pairs and
// solve programmes of each pass for it.
//
// Exit status: that of kintrace-cli infer on rank 0. An MPI failure, or a rank that crashes, ends
// the whole job with status 1 and leaves the earlier result files in place. A rank killed by a
// signal that cannot be caught (SIGKILL) ends the job with the status mpirun gives it (128 plus
// the signal); the earlier result files stay in place then too.
#include <mpi.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "bounded_wait.h"
#include "distributed_pair_scorer.h"
#include "distributed_pass_solver.h"
#include "engine/processor_count.h"
#include "infer_command.h"
#include "kintrace_version.h"
#include "mpi_call.h"
#include "output/end_signals.h"
#include "output/standard_streams.h"
#include "pass_messages.h"
#include "pass_worker.h"

namespace {

using kintrace::cli::exitFailure;

// The threads of each rank: as asked, or one per processor the rank may run on (its affinity: the
// cpuset a batch system gives it), not every processor of the node.
int threadsFor(int requested) {
  if (requested > 0) return requested;
  return kintrace::usableProcessorCount();
}

// A rank that crashes (a fault, a failed assertion, std::terminate) ends with status 1 instead of
// by its signal, so that mpirun ends the job with status 1. Only async-signal-safe calls here.
extern "C" void endRankOnFatalSignal(int signal) {
  static const char prefix[] = "kintrace-mpi: a rank stopped on signal ";
  char number[4];
  std::size_t length = 0;
  for (int divisor = 100; divisor >= 1; divisor /= 10) {
    if (signal >= divisor || divisor == 1) {
      number[length++] = static_cast<char>('0' + signal / divisor % 10);
    }
  }
  number[length++] = '\n';
  (void)!::write(STDERR_FILENO, prefix, sizeof prefix - 1);
  (void)!::write(STDERR_FILENO, number, length);
  ::_exit(kintrace::cli::exitFailure);
}

void endRanksOnFatalSignals() {
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    std::signal(signal, endRankOnFatalSignal);
  }
}

struct MpiOptions {
  kintrace::cli::InferOptions infer;
  std::vector<std::string> arguments;  // the command line after the program name
  bool verbose = false;
  int rankTimeoutSeconds =
      static_cast<int>(kintrace::mpi::DistributedPassSolver::defaultRankTimeout.count());
  // Tests only: a rank > 0 that raises SIGABRT (SIGKILL with failByKill, SIGSTOP with failByStop)
  // after its first grant; rank 0 (failingRank 0, with failByStop only) stops after its first
  // pass.
  int failingRank = -1;
  bool failByKill = false;
  bool failByStop = false;
};

// What a rank's parse came to, ordered so that the largest wins across ranks.
enum ParseResult : int { parsedForRun = 0, parsedNoRun = 1, parseRefused = 2 };

// A fingerprint of what a run depends on, the same on every rank started with the same command
// line (FNV-1a over the request's identity, run_request.h, and the flags of this program).
std::uint64_t optionsFingerprint(const MpiOptions& options) {
  std::uint64_t hash = 1469598103934665603ULL;
  const auto add = [&hash](const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t b = 0; b < size; ++b) hash = (hash ^ bytes[b]) * 1099511628211ULL;
  };
  const kintrace::cli::InferOptions& infer = options.infer;
  const std::string identity = kintrace::cli::inferRequest(infer).identity();
  add(identity.data(), identity.size());
  const int flags[] = {infer.quiet ? 1 : 0, infer.estimate ? 1 : 0, options.rankTimeoutSeconds};
  add(flags, sizeof flags);
  return hash;
}

// Every rank's parse brought to one answer before anything else is exchanged: a command line
// refused on any rank ends every rank with the bad-input status (and rank 0 names that rank), and
// ranks started with different runs end the same way. Returns the exit status for all, or -1 to
// run. Two small reductions, so the ranks agree within the time MPI takes to start.
int agreeOnCommandLine(MPI_Comm comm, int rank, int parsed, const MpiOptions& options) {
  struct {
    int value;
    int rank;
  } mine{parsed, rank}, worst{0, 0};
  const kintrace::mpi::WaitLimit wait{std::chrono::seconds(options.rankTimeoutSeconds), rank};
  // A reduction over every rank, given up after the rank timeout (a rank that never started).
  const auto reduce = [&](const void* in, void* out, MPI_Datatype type, MPI_Op op) {
    MPI_Request request = MPI_REQUEST_NULL;
    kintrace::mpi::checkMpi(MPI_Iallreduce(in, out, 1, type, op, comm, &request),
                            "comparing the ranks' command lines");
    kintrace::mpi::completeWithin(request, wait, "every rank to compare its command line");
  };
  reduce(&mine, &worst, MPI_2INT, MPI_MAXLOC);
  if (worst.value == parseRefused) {
    if (rank == 0 && worst.rank != 0) {
      std::cerr << "kintrace-mpi: rank " << worst.rank
                << " refused its command line; every rank ends\n";
    }
    return kintrace::cli::exitBadInput;
  }
  if (worst.value == parsedNoRun) {
    // Help or the version everywhere is a plain end; on some ranks only (the parts of an MPMD
    // job given different command lines), the run the others were given does not happen.
    int least = 0;
    reduce(&parsed, &least, MPI_INT, MPI_MIN);
    if (least == parsedNoRun) return 0;
    if (rank == 0) {
      std::cerr << "kintrace-mpi: rank " << worst.rank
                << " was given --help or --version while other ranks were given a run; every "
                   "rank must be given the same command line, and nothing was run\n";
    }
    return kintrace::cli::exitBadInput;
  }
  const std::uint64_t fingerprint = optionsFingerprint(options);
  std::uint64_t smallest = 0;
  std::uint64_t largest = 0;
  reduce(&fingerprint, &smallest, MPI_UINT64_T, MPI_MIN);
  reduce(&fingerprint, &largest, MPI_UINT64_T, MPI_MAX);
  if (smallest != largest) {
    if (rank == 0) {
      std::cerr << "kintrace-mpi: the ranks were started with different infer options (data "
                   "file, output folder, parameters or flags); every rank must be given the "
                   "same command line\n";
    }
    return kintrace::cli::exitBadInput;
  }
  return -1;
}

// Parses the command line on this rank: parsedForRun, parsedNoRun (help, version; shown by rank
// 0) or parseRefused (the message shown by this rank). Makes no MPI call.
int parse(CLI::App& app, MpiOptions& options, int argc, char** argv, int rank) {
  // A refusal is said in the program's name, with the rank when it is not rank 0, as another
  // rank's command line may differ.
  const std::string prefix =
      rank == 0 ? "kintrace-mpi: " : "kintrace-mpi (rank " + std::to_string(rank) + "): ";
  app.failure_message([prefix](const CLI::App* refusing, const CLI::Error& error) {
    return prefix + CLI::FailureMessage::simple(refusing, error);
  });
  app.require_subcommand(1);
  app.set_version_flag("--version", "kintrace-mpi " KINTRACE_VERSION "\n" KINTRACE_LICENSE_NOTICE);
  CLI::App* infer = app.add_subcommand(
      "infer", "Infer a network from a multiple-dataset data file on the ranks of an MPI job");
  kintrace::cli::addInferOptions(*infer, options.infer);
  infer->add_flag("--verbose", options.verbose,
                  "After the co-expression stage and each joint pass, show its time, the bytes "
                  "exchanged, the pairs the other ranks scored or the programmes they solved, and "
                  "for a pass the fraction of rank time spent idle");
  infer
      ->add_option("--rank-timeout", options.rankTimeoutSeconds,
                   "Seconds rank 0 waits for a rank that has stopped answering before it ends "
                   "the job; the other ranks wait twice as long for rank 0")
      ->check(CLI::Range(1, 86400))
      ->capture_default_str();
  infer->add_option("--fail-rank-after-first-grant", options.failingRank)->group("");
  infer->add_flag("--fail-by-kill", options.failByKill)->group("");
  infer->add_flag("--fail-by-stop", options.failByStop)->group("");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version come from rank 0 only; a refusal from the rank that refused.
    if (e.get_exit_code() == 0) {
      if (rank == 0) (void)app.exit(e);
      return parsedNoRun;
    }
    (void)app.exit(e);
    return parseRefused;
  }
  return parsedForRun;
}

// Tests only: rank 0's pass solver that stops the process (SIGSTOP) after its first pass, so that
// the serving ranks wait for a rank 0 that no longer answers.
class StopAfterFirstPass final : public kintrace::PassSolver {
 public:
  explicit StopAfterFirstPass(kintrace::PassSolver& solver) : solver_(solver) {}
  void beginRun() override { solver_.beginRun(); }
  void solvePass(kintrace::JointState& run, std::span<kintrace::PassProgramme> programmes,
                 const kintrace::PassContext& context) override {
    solver_.solvePass(run, programmes, context);
    std::raise(SIGSTOP);
  }

 private:
  kintrace::PassSolver& solver_;
};

int runRank(MPI_Comm comm, int rank, const MpiOptions& options) {
  const int threads = threadsFor(options.infer.threads);
  const std::chrono::seconds rankTimeout(options.rankTimeoutSeconds);
  int ranks = 1;
  kintrace::mpi::checkMpi(MPI_Comm_size(comm, &ranks), "asking the number of ranks");
  // An estimate times a few programmes on rank 0 alone, for as long as they take: the other ranks
  // have nothing to wait for.
  if (options.infer.estimate) {
    if (rank != 0) return 0;
    return kintrace::cli::runInfer(options.infer, {.programName = "kintrace-mpi",
                                                   .arguments = options.arguments,
                                                   .mpiRanks = ranks});
  }
  if (rank != 0) {
    const int death = options.failingRank != rank ? 0
                      : options.failByKill           ? SIGKILL
                      : options.failByStop           ? SIGSTOP
                                                     : SIGABRT;
    // Before its first command rank 0 may wait for another run's lock on the output folder (a
    // --wait that rank 0 refuses ends the run at once, so the bound only keeps the cast defined).
    const double waitSeconds =
        options.infer.waitSeconds >= 0 ? std::min(options.infer.waitSeconds, 1e9) : 0.0;
    const auto lockWait = options.infer.noWait ? std::chrono::seconds(0)
                                               : std::chrono::seconds(static_cast<long long>(
                                                     std::ceil(waitSeconds)));
    // Twice rank 0's limit: a serving rank that has finished its share of a pass waits while the
    // others finish theirs, and when one of them stops, rank 0, which knows which, speaks first.
    kintrace::mpi::servePasses(comm, {2 * rankTimeout, rank, "twice --rank-timeout"}, lockWait,
                               threads, death);
    return 0;
  }
  kintrace::mpi::DistributedPassSolver solver(comm, threads,
                                              options.verbose ? &std::cerr : nullptr, rankTimeout);
  kintrace::mpi::DistributedPairScorer scorer(comm, options.verbose ? &std::cerr : nullptr,
                                              rankTimeout);
  StopAfterFirstPass stopping(solver);
  const bool stopRankZero = options.failingRank == 0 && options.failByStop;
  const int status = kintrace::cli::runInfer(
      options.infer, {.programName = "kintrace-mpi",
                      .passSolver = stopRankZero ? static_cast<kintrace::PassSolver*>(&stopping)
                                                 : &solver,
                      .pairScorer = &scorer,
                      .arguments = options.arguments,
                      .mpiRanks = ranks});
  if (solver.failed() || scorer.failed()) {
    // The serving ranks may wait for a message that will never come: end the whole job.
    MPI_Abort(comm, exitFailure);
    return exitFailure;
  }
  kintrace::mpi::broadcastCommand({kintrace::mpi::Command::Finish, 0}, comm, {rankTimeout, 0});
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  kintrace::guardStandardDescriptors();
  // Before MPI starts threads of its own: on every thread, Ctrl-C and the other end signals wait
  // while rank 0 puts the result files in place, as they do in kintrace-cli.
  if (!kintrace::relayEndSignals()) {
    std::cerr << "kintrace-mpi: the end signals cannot be routed; a signal while the results are "
                 "put in place may leave a mixed set\n";
  }
  int provided = 0;
  if (MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided) != MPI_SUCCESS) {
    std::cerr << "kintrace-mpi: MPI could not be started\n";
    return exitFailure;
  }
  endRanksOnFatalSignals();
  const MPI_Comm comm = MPI_COMM_WORLD;
  int rank = 0;
  int status = exitFailure;
  try {
    // Errors come back as codes, so that each can be reported before the job ends.
    kintrace::mpi::checkMpi(MPI_Comm_set_errhandler(comm, MPI_ERRORS_RETURN),
                            "setting the error handler");
    kintrace::mpi::checkMpi(MPI_Comm_rank(comm, &rank), "asking the rank");
    if (provided < MPI_THREAD_FUNNELED) {
      throw kintrace::mpi::MpiFailure("the MPI library does not allow threads next to MPI calls");
    }
    CLI::App app{
        "Kintrace on an MPI job: the co-expression pairs and the programmes of each joint pass "
        "spread over the ranks."};
    MpiOptions options;
    options.arguments.assign(argv + 1, argv + argc);
    status = agreeOnCommandLine(comm, rank, parse(app, options, argc, argv, rank), options);
    if (status < 0) status = runRank(comm, rank, options);
  } catch (const std::bad_alloc&) {
    std::cerr << "kintrace-mpi (rank " << rank << "): memory exhausted\n";
    MPI_Abort(comm, exitFailure);
  } catch (const std::exception& error) {
    std::cerr << "kintrace-mpi (rank " << rank << "): " << error.what() << '\n';
    MPI_Abort(comm, exitFailure);
  }
  status = kintrace::exitStatusAfterFlush(status, "kintrace-mpi");
  MPI_Finalize();
  return status;
}
