#pragma once

#include <span>
#include <vector>

#include "engine/inference_parameters.h"
#include "engine/joint_state.h"
#include "engine/matrix.h"
#include "engine/run_context.h"
#include "output/status.h"

namespace kintrace {

// The joint loop ends when the objective changes by no more than this from one iteration to the
// next, or after iterationLimit iterations (inference_parameters.h).
inline constexpr double objectiveTolerance = 1e-6;
// Previous objective before the first iteration: far from any real objective, so that the loop
// runs at least once.
inline constexpr double initialPreviousObjective = 100000.0;

// What the joint stage makes.
struct JointResult {
  std::vector<Matrix> datasetNetworks;  // J_k, K matrices N x N, as the last pass left them
  Matrix consensusNetwork;              // Jc, N x N
  Matrix finalNetwork;                  // N x N
  int iterationsRun = 0;
  double initialObjective = 0.0;
  double finalObjective = 0.0;
  std::vector<double> objectives;  // after each iteration that updated the consensus
  int programmesSolved = 0;        // row programmes of every pass
  int resolvedProgrammes = 0;  // programmes solved again with GLPK, summed over the passes
  int keptRows = 0;            // of those, rows kept for want of a feasible point
};

// Iterates the per-row linear programmes and the weighted-median consensus until the joint
// objective settles or iterationLimit iterations have run, writing every record of the loop to the
// run log and reporting each iteration to context.observer. `state` comes with its counts, Z_k,
// V_k, the prior links, the co-expression matrix and the dataset networks set to the particular
// networks; the stage starts the consensus at their mean, sizes the null-space coefficients, and
// at the end moves the dataset networks and the consensus into `result` (the constants stay in
// `state`). `weights` holds the K dataset weights R_k.
// Returns Cancelled, leaving `result` incomplete, once context.observer asks the run to stop, and
// the run log's failure if writing to it failed; success otherwise.
[[nodiscard]] Status runJointRefinement(JointState& state, std::span<const double> weights,
                                        const InferenceParameters& parameters,
                                        RunContext& context, JointResult& result);

// F = sum over k, i, j (k outermost) of (R_k |Jc(i,j) - J_k(i,j)| + lambda |Jc(i,j)|) / (N N K),
// each term divided before it is added. `networks` holds K matrices N x N, `weights` K values.
double jointObjective(std::span<const Matrix> networks, const Matrix& consensus,
                      std::span<const double> weights, double lambda);

// Sorts `points` ascending and permutes `weights` with them, by selection from the back: the
// first of equal largest points moves to the last place.
void sortPointsWithWeights(std::span<double> points, std::span<double> weights);

// Sets every entry of `consensus` to the minimiser of sum over k of R_k |x - J_k(i,j)| plus
// K lambda |x|: the points J_1(i,j)..J_K(i,j) and 0.0 with weights R_1..R_K and K lambda, sorted
// by sortPointsWithWeights and handed to weightedL1Minimizer. The columns are shared among
// `threadCount` workers; the result does not depend on their number.
void updateConsensus(std::span<const Matrix> networks, std::span<const double> weights,
                     double lambda, Matrix& consensus, int threadCount);

// Minimiser and minimum of f(x) = sum of weights[i] |x - points[i]| for points sorted ascending
// (at least one), found by walking the linear pieces of f from left to right and keeping the first
// best candidate. For non-negative weights x is the smallest weighted median.
struct L1Minimum {
  double x = 0.0;
  double value = 0.0;
};
L1Minimum weightedL1Minimizer(std::span<const double> points, std::span<const double> weights);

}  // namespace kintrace
