#pragma once

#include <cstdint>

#include "engine/run_request.h"
#include "engine/solver_choice.h"
#include "output/status.h"

namespace kintrace {

// What one joint pass of a run on a data file is likely to cost, from a few of its programmes.
struct PassEstimate {
  int threads = 0;                  // threads the estimate is for
  ProgrammeForm solver = ProgrammeForm::tableau;  // the form the run's programmes take
  int programmes = 0;               // row programmes of one pass
  int timedProgrammes = 0;          // of those, solved and timed on one thread
  double secondsBeforeJoint = 0.0;  // reading, decomposition and co-expression, measured
  double secondsPerPass = 0.0;      // estimated wall time of one pass on `threads` threads
  std::uint64_t measuredBytes = 0;  // peak memory of this process once the programmes were timed
  // What each further worker thread adds: the growth of the peak while the sample was solved,
  // scaled from the largest tableau timed to the largest of the pass (at least that tableau).
  std::uint64_t bytesPerThread = 0;
  std::uint64_t estimatedBytes() const {
    return measuredBytes + bytesPerThread * static_cast<std::uint64_t>(threads > 1 ? threads - 1 : 0);
  }
};

// Runs `request`'s data file up to the first joint pass in a temporary folder (removed afterwards,
// so nothing is written anywhere else; the folders of killed estimates that nothing has touched
// for a day are removed first), then solves up to `sampleSize` of that pass's programmes,
// spread over the pass in its order, one after another on one thread, and scales their time by the
// cost estimate of every programme (rowProgrammeCostEstimate) divided among the request's threads
// (0: one per processor the process may run on). The request's parameters, solver choice, memory
// limit and warnings sink hold as in a run; its output folder, wait, observer, pass solver, stability
// and table choices do not (nothing is written). Fails as runInference would on a request it refuses
// (RunRequest::validate, the output folder aside) or a bad data file, and, under the request's memory
// limit, as a run under that limit would.
[[nodiscard]] Status estimateJointPass(const RunRequest& request, PassEstimate& estimate,
                                       int sampleSize = 8);

}  // namespace kintrace
