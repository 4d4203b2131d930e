#pragma once

#include <mpi.h>

#include <stdexcept>
#include <string>

#include "engine/pass_solver.h"

namespace kintrace::mpi {

// An MPI call that did not succeed, or a rank that stopped answering. The communicator returns
// errors instead of aborting (MPI_ERRORS_RETURN), so every call is checked and a failure travels
// up as this exception; thrown during a pass, the run ends with its message.
class MpiFailure : public PassSolverFailure {
 public:
  using PassSolverFailure::PassSolverFailure;
};

// Throws MpiFailure naming `what` and MPI's own text for `code` unless code is MPI_SUCCESS.
inline void checkMpi(int code, const char* what) {
  if (code == MPI_SUCCESS) return;
  char text[MPI_MAX_ERROR_STRING];
  int length = 0;
  if (MPI_Error_string(code, text, &length) != MPI_SUCCESS) length = 0;
  throw MpiFailure(std::string("MPI failed in ") + what + ": " +
                   (length > 0 ? std::string(text, static_cast<std::size_t>(length))
                               : "error " + std::to_string(code)));
}

}  // namespace kintrace::mpi
