// kintrace-mpi: an inference whose joint passes are spread over the ranks of an MPI job.
// Run as `mpirun -n R kintrace-mpi infer DATAFILE [options of kintrace-cli infer]`. Rank 0 does
// everything kintrace-cli infer does; the other ranks solve programmes of each pass for it.
//
// Exit status: that of kintrace-cli infer on rank 0. An MPI failure, or a rank that crashes, ends
// the whole job with status 1 and leaves the earlier result files in place. A rank killed by a
// signal that cannot be caught (SIGKILL) ends the job with the status mpirun gives it (128 plus
// the signal); the earlier result files stay in place then too.
#include <mpi.h>
#include <unistd.h>

#include <csignal>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "distributed_pass_solver.h"
#include "infer_command.h"
#include "kintrace_version.h"
#include "mpi_call.h"
#include "pass_messages.h"
#include "pass_worker.h"

namespace {

using kintrace::cli::exitFailure;

int threadsFor(int requested) {
  if (requested > 0) return requested;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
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
  // Tests only: a rank > 0 that raises SIGABRT (or SIGKILL with failByKill) after its first grant.
  int failingRank = 0;
  bool failByKill = false;
};

// Parses the command line on every rank alike; returns the exit status of a command line that
// does not ask for a run (help, a parse error), or -1.
int parse(CLI::App& app, MpiOptions& options, int argc, char** argv, int rank) {
  app.require_subcommand(1);
  app.set_version_flag("--version", "kintrace-mpi " KINTRACE_VERSION);
  CLI::App* infer = app.add_subcommand(
      "infer", "Infer a network from a multiple-dataset data file on the ranks of an MPI job");
  kintrace::cli::addInferOptions(*infer, options.infer);
  infer->add_flag("--verbose", options.verbose,
                  "After each joint pass, show its time, the bytes exchanged and the fraction of "
                  "rank time spent idle");
  infer->add_option("--fail-rank-after-first-grant", options.failingRank)->group("");
  infer->add_flag("--fail-by-kill", options.failByKill)->group("");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Only rank 0 speaks; every rank ends with the same status.
    if (rank != 0) return e.get_exit_code() == 0 ? 0 : kintrace::cli::exitBadInput;
    const int code = app.exit(e);
    return code == 0 ? 0 : kintrace::cli::exitBadInput;
  }
  return -1;
}

int runRank(MPI_Comm comm, int rank, const MpiOptions& options) {
  const int threads = threadsFor(options.infer.threads);
  if (rank != 0) {
    const int death = options.failingRank != rank ? 0 : (options.failByKill ? SIGKILL : SIGABRT);
    kintrace::mpi::servePasses(comm, rank, threads, death);
    return 0;
  }
  kintrace::mpi::DistributedPassSolver solver(comm, threads,
                                              options.verbose ? &std::cerr : nullptr);
  int ranks = 1;
  kintrace::mpi::checkMpi(MPI_Comm_size(comm, &ranks), "asking the number of ranks");
  const int status = kintrace::cli::runInfer(options.infer, {.programName = "kintrace-mpi",
                                                             .passSolver = &solver,
                                                             .arguments = options.arguments,
                                                             .mpiRanks = ranks});
  if (solver.failed()) {
    // The serving ranks may wait for a message that will never come: end the whole job.
    MPI_Abort(comm, exitFailure);
    return exitFailure;
  }
  kintrace::mpi::broadcastCommand({kintrace::mpi::Command::Finish, 0}, comm);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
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
        "Kintrace on an MPI job: the programmes of each joint pass spread over the ranks."};
    MpiOptions options;
    options.arguments.assign(argv + 1, argv + argc);
    status = parse(app, options, argc, argv, rank);
    if (status < 0) status = runRank(comm, rank, options);
  } catch (const std::bad_alloc&) {
    std::cerr << "kintrace-mpi (rank " << rank << "): memory exhausted\n";
    MPI_Abort(comm, exitFailure);
  } catch (const std::exception& error) {
    std::cerr << "kintrace-mpi (rank " << rank << "): " << error.what() << '\n';
    MPI_Abort(comm, exitFailure);
  }
  MPI_Finalize();
  return status;
}
