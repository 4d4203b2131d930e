#pragma once

// What rank 0 and the serving ranks say to each other. Every exchange starts with a command that
// rank 0 broadcasts; the serving ranks wait for it between passes.
//
//   Setup   once per run, before the first pass: the counts N, G, K and the programme form (1 for
//           row-space), then Z_1..Z_K, then one block of doubles V_1..V_K (N x N each, or the
//           N x (N - Z_k) row-space columns in the row-space form), the prior links and the
//           co-expression matrix (column-major).
//   Pass    once per pass: the programme count, then one block of doubles J_1..J_K and Jc. Then
//           the work queue (below) until every serving rank has been told the pass is over.
//   Pairs   once per run, in its co-expression stage, with the pairs per chunk as the command's
//           value: the counts G and M, then the expression table (G x M doubles, column-major).
//           Every rank computes the marginal kernel sums itself; then the pair queue (below)
//           until every serving rank has been told the stage is over.
//   Finish  the run is over (successfully or not); the serving ranks end.
//
// The work queue of a pass, served by rank 0: a serving rank sends a request (requestTag) that
// carries the results of its last grant, and rank 0 answers with a grant (grantTag) of at most
// `wanted` programmes, the costliest left first. A grant of no programme ends the pass for that
// rank; it then waits for the next command.
//   request: doubles [wanted, busy seconds in this pass, result count,
//                     per result: position, return code, objective, outcome, the programme's row
//                     (JointState::programmeRows: Y_k(i, 1..N), or the new J_k(i, 1..N))]
//   grant:   ints    [count, per programme: position, k, i]
// Positions index the pass's programmes in log order. Integers travel exactly in doubles.
//
// The pair queue of a co-expression stage works the same way on chunks: the pairs, numbered as
// MutualInformationPairs numbers them, cut into chunks of the command's value (the last may be
// shorter), handed out in increasing order.
//   request: doubles [wanted, busy seconds in this stage, chunk count,
//                     first chunk, the entries of its pairs and of the chunks that follow]
//   grant:   ints    [chunk count, first chunk]
//
// Every broadcast is a non-blocking one completed within `wait` (bounded_wait.h), on rank 0 and on
// the serving ranks alike, so that a stopped rank ends the job instead of blocking it.

#include <cstddef>
#include <vector>

#include "bounded_wait.h"
#include "engine/joint_state.h"
#include "mpi_call.h"

namespace kintrace::mpi {

enum class Command : int { Setup = 1, Pass = 2, Finish = 3, Pairs = 4 };

inline constexpr int requestTag = 11;
inline constexpr int grantTag = 12;

// Layout of the request message.
inline constexpr std::size_t requestHeaderSize = 3;
inline constexpr std::size_t resultHeaderSize = 4;
inline std::size_t resultSize(int variableCount) {
  return resultHeaderSize + static_cast<std::size_t>(variableCount);
}

// Broadcasts the parts of `run` that stay the same for the whole joint stage from rank 0 (root)
// into the run of every other rank, which it sizes: the counts, the form, Z, V, the prior links and the
// co-expression matrix. Collective over `comm`; on rank 0 (wait.rank) `run` is only read. Returns the bytes of
// the broadcast data.
std::size_t broadcastRunConstants(JointState& run, MPI_Comm comm, const WaitLimit& wait);

// Broadcasts J_1..J_K and Jc from rank 0 into every other rank's `run` (sized by
// broadcastRunConstants). Returns the bytes of the broadcast block.
std::size_t broadcastPassState(JointState& run, MPI_Comm comm, const WaitLimit& wait);

// Broadcasts the expression table of a co-expression stage from rank 0 into every other rank's
// `expression`, which it sizes. Returns the bytes of the broadcast data.
std::size_t broadcastExpression(Matrix& expression, MPI_Comm comm, const WaitLimit& wait);

// Broadcasts the command header {command, value} from rank 0; returns it on every rank.
struct CommandHeader {
  Command command = Command::Finish;
  int value = 0;
};
CommandHeader broadcastCommand(CommandHeader header, MPI_Comm comm, const WaitLimit& wait);

}  // namespace kintrace::mpi
