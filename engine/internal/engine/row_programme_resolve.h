#pragma once

// The second solver of the row programmes: GLPK, for the programmes the tableau solver does not
// settle. Private to the engine library.

#include <span>
#include <string>
#include <vector>

#include "engine/joint_state.h"
#include "engine/joint_programme.h"

namespace kintrace {

struct RowResolveResult {
  enum class Status {
    Optimal,            // `values` and `optimum` hold GLPK's optimum, which passed the check
    NoFeasiblePoint,    // GLPK proved that the equalities have no common solution
    Failed,             // GLPK found neither an optimum that passes the check nor a proof
  };
  // Why a Failed re-solve failed, when it was not GLPK's search that came to nothing.
  enum class Fault {
    None,
    BeyondScaling,  // a right-hand side or coefficient is not finite or beyond 1e100: GLPK was
                    // not called
    GlpkFault,      // GLPK stopped on an internal fault (glpk_guard.h); `faultText` holds its words
  };
  Status status = Status::Failed;
  double optimum = 0.0;  // maximised objective: minus the smallest sum of |u_s|
  Fault fault = Fault::None;
  std::string faultText;
};

// What a programme reports once the tableau solver's answer was set aside for `resolved`: GLPK's
// optimum (code 0) when it found one, otherwise code -1 and a kept row, KeptSolverFault when
// GLPK could not work on the programme. Returns whether the row moves (the optimum is used).
bool settleByResolve(const RowResolveResult& resolved, RowProgrammeResult& result);

// Solves the programme of dataset k, row i, whose equalities are `constraints`, with GLPK: y_t
// free, u+_s and u-_s >= 0, maximise -(sum of u+ and u-). First GLPK's primal simplex on the scaled
// programme; when that ends without a proof of infeasibility or an optimum that passes
// checkRowSolution, its dual simplex after presolving. On Optimal, `values` (resized to
// rowProgrammeVariableCount) holds the structural values in the tableau solver's numbering for
// GLPK's y (y+_t = max(y_t, 0), y-_t = max(-y_t, 0)) with each residual pair taken from its
// equality, and `optimum` is minus the sum of those residuals. Calls into GLPK are serialised and
// run behind runGuardedGlpk, so any thread may call this and a fault inside GLPK comes back as
// Failed with Fault::GlpkFault, never as an abort.
RowResolveResult resolveRowProgramme(const JointState& state, int k, int i,
                                     std::span<const RowConstraint> constraints,
                                     std::vector<double>& values);

// The same for the row-space programme `programme` of dataset k (row_space_programme.h): u+_s,
// u-_s >= 0, maximise -(their sum). On Optimal, `values` (2 F entries) holds each free link's u
// from GLPK split into u+ = max(u, 0) and u- = max(-u, 0), it passed checkRowSpaceSolution, and
// `optimum` is minus the sum of |u|. Serialised and guarded like resolveRowProgramme.
RowResolveResult resolveRowSpaceProgramme(const JointState& state, int k,
                                          const RowSpaceProgramme& programme,
                                          std::vector<double>& values);

}  // namespace kintrace
