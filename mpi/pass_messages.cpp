// The broadcasts that carry a run's data from rank 0 to the serving ranks.
#include "pass_messages.h"

#include <algorithm>
#include <climits>

namespace kintrace::mpi {

namespace {

// Broadcasts `count` values of `type` from rank 0, waiting at most `wait` for it to complete.
void broadcast(void* values, int count, MPI_Datatype type, MPI_Comm comm, const WaitLimit& wait,
               const char* what) {
  MPI_Request request = MPI_REQUEST_NULL;
  // The call returns before the data has moved, so `values` must stay alive and untouched until
  // completeWithin returns.
  checkMpi(MPI_Ibcast(values, count, type, 0, comm, &request), what);
  completeWithin(request, wait, what);
}

// Broadcasts `values` in pieces that fit MPI's int counts.
void broadcastDoubles(double* values, std::size_t count, MPI_Comm comm, const WaitLimit& wait) {
  // A piece is 1073741823 values, so 2500000000 doubles go out as two full pieces and one of
  // 352516354. Every rank must pass the same count, or the ranks would disagree on the number of
  // broadcasts.
  constexpr std::size_t piece = static_cast<std::size_t>(INT_MAX) / 2;
  for (std::size_t start = 0; start < count; start += piece) {
    const int length = static_cast<int>(std::min(piece, count - start));
    broadcast(values + start, length, MPI_DOUBLE, comm, wait, "the broadcast of a run's data");
  }
}

// Broadcasts `matrices` from rank 0 as one block of doubles, copied out of them on rank 0 and into
// them (already sized) on the other ranks. Returns the bytes of the block.
std::size_t broadcastMatrices(const std::vector<Matrix*>& matrices, MPI_Comm comm,
                              const WaitLimit& wait) {
  const int rank = wait.rank;
  std::vector<double> block;
  for (const Matrix* m : matrices) {
    if (rank == 0) {
      block.insert(block.end(), m->data(), m->data() + m->values().size());
    } else {
      // Only the length matters here, as the broadcast overwrites the zeros. It has to equal rank
      // 0's length, so the matrices must already have the same sizes on every rank.
      block.resize(block.size() + m->values().size());
    }
  }
  broadcastDoubles(block.data(), block.size(), comm, wait);
  // Unpacks in the order rank 0 packed: after a first matrix of 4 values, the second is read from
  // offset 4.
  if (rank != 0) {
    std::size_t offset = 0;
    for (Matrix* m : matrices) {
      std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(offset), m->values().size(),
                  m->data());
      offset += m->values().size();
    }
  }
  return block.size() * sizeof(double);
}

}  // namespace

// The header passed in counts only on rank 0; on the other ranks the broadcast overwrites it, so
// they can pass a default one.
CommandHeader broadcastCommand(CommandHeader header, MPI_Comm comm, const WaitLimit& wait) {
  int values[2] = {static_cast<int>(header.command), header.value};
  broadcast(values, 2, MPI_INT, comm, wait,
            wait.rank == 0 ? "every rank to take rank 0's next command" : "rank 0's next command");
  return {static_cast<Command>(values[0]), values[1]};
}

// The order is fixed because each step sizes the next: the counts size the dimension list, and the
// dimensions size the V matrices before the block arrives.
std::size_t broadcastRunConstants(JointState& run, MPI_Comm comm, const WaitLimit& wait) {
  const int rank = wait.rank;
  int counts[4] = {run.variableCount, run.geneCount, run.datasetCount,
                   run.form == ProgrammeForm::rowSpace ? 1 : 0};
  broadcast(counts, 4, MPI_INT, comm, wait, "the broadcast of a run's counts");
  const int n = counts[0];
  const int k = counts[2];
  if (rank != 0) {
    run.variableCount = n;
    run.geneCount = counts[1];
    run.datasetCount = k;
    run.form = counts[3] == 1 ? ProgrammeForm::rowSpace : ProgrammeForm::tableau;
    run.nullSpaceDims.assign(static_cast<std::size_t>(k), 0);
    run.priorLinks = Matrix(n, n);
    run.coexpressionMatrix = Matrix(n, n);
    run.datasetNetworks.assign(static_cast<std::size_t>(k), Matrix(n, n));
    run.passRows.assign(static_cast<std::size_t>(k),
                        run.form == ProgrammeForm::rowSpace ? Matrix() : Matrix(n, n));
    run.consensusNetwork = Matrix(n, n);
  }
  // k is the broadcast count, so all ranks skip this together when there are no datasets.
  if (k > 0) {
    broadcast(run.nullSpaceDims.data(), k, MPI_INT, comm, wait,
              "the broadcast of the null-space dimensions");
  }
  // The tableau form holds V_k whole, the row-space form its N - Z_k row-space columns.
  if (rank != 0) {
    // Cleared first, so that matrices from an earlier call are not kept in front of the new ones.
    // With n = 100 and z = 30, the row-space form gets 70 columns and the tableau form 100.
    run.rightSingularVectors.clear();
    for (int d = 0; d < k; ++d) {
      const int z = run.nullSpaceDims[static_cast<std::size_t>(d)];
      run.rightSingularVectors.emplace_back(n, run.form == ProgrammeForm::rowSpace ? n - z : n);
    }
  }
  // The pointers are taken only once rightSingularVectors is complete, since growing it could move
  // its matrices.
  std::vector<Matrix*> constants;
  for (int d = 0; d < k; ++d) {
    constants.push_back(&run.rightSingularVectors[static_cast<std::size_t>(d)]);
  }
  constants.push_back(&run.priorLinks);
  constants.push_back(&run.coexpressionMatrix);
  return sizeof counts + static_cast<std::size_t>(k) * sizeof(int) +
         broadcastMatrices(constants, comm, wait);
}

std::size_t broadcastExpression(Matrix& expression, MPI_Comm comm, const WaitLimit& wait) {
  int counts[2] = {expression.rows(), expression.columns()};
  broadcast(counts, 2, MPI_INT, comm, wait, "the broadcast of the expression table's size");
  // Must come before broadcastMatrices, which takes the block's length from the matrix itself.
  if (wait.rank != 0) expression = Matrix(counts[0], counts[1]);
  return sizeof counts + broadcastMatrices({&expression}, comm, wait);
}

// The networks go in dataset order with the consensus last, and serving ranks unpack by that same
// order, so both sides need equally many networks of equal size.
std::size_t broadcastPassState(JointState& run, MPI_Comm comm, const WaitLimit& wait) {
  std::vector<Matrix*> state;
  for (Matrix& network : run.datasetNetworks) state.push_back(&network);
  state.push_back(&run.consensusNetwork);
  return broadcastMatrices(state, comm, wait);
}

}  // namespace kintrace::mpi
