#pragma once

namespace kintrace {

// Most iterations of the joint loop in any run (the progress a front end shows is measured
// against it).
inline constexpr int iterationLimit = 100;

// The three numbers a user sets for a run.
struct InferenceParameters {
  // Weight of the pull of consensus links towards zero (joint objective and consensus update).
  double lambda = 0.0;
  // Links of smaller magnitude are not counted and not drawn in the graph file.
  double linkStrengthThreshold = 0.000001;
  // Co-expression scores below this value remove the row's weakest candidate links.
  double coexpressionThreshold = 0.3;
};

}  // namespace kintrace
