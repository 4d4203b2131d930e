#pragma once

#include <span>
#include <vector>

#include "engine/inference_parameters.h"
#include "engine/inference_run.h"
#include "engine/matrix.h"
#include "engine/run_context.h"

namespace kintrace {

// The joint loop ends when the objective changes by no more than this from one iteration to the
// next, or after iterationLimit iterations.
inline constexpr double objectiveTolerance = 1e-6;
inline constexpr int iterationLimit = 100;
// Previous objective before the first iteration: far from any real objective, so that the loop
// runs at least once.
inline constexpr double initialPreviousObjective = 100000.0;

// Iterates the per-row linear programmes and the weighted-median consensus until the joint
// objective settles or iterationLimit iterations have run, writing every record of the loop to the
// run log and reporting each iteration to context.observer. Stops early, leaving the networks
// incomplete, once context.observer asks the run to stop. Allocates run.datasetNetworks (from
// the particular networks), run.nullSpaceCoefficients, run.consensusNetwork and run.finalNetwork
// and leaves them for reportResults; sets run.iterationsRun and run.finalObjective and adds each
// pass's re-solve figures to run.resolvedProgrammes and run.keptRows.
void runJointRefinement(InferenceRun& run, const InferenceParameters& parameters,
                        RunContext& context);

// F = sum over k, i, j (k outermost) of (R_k |Jc(i,j) - J_k(i,j)| + lambda |Jc(i,j)|) / (N N K),
// each term divided before it is added. `networks` holds K matrices N x N, `weights` K values.
double jointObjective(std::span<const Matrix> networks, const Matrix& consensus,
                      std::span<const double> weights, double lambda);

// Sorts `points` ascending and permutes `weights` with them, by selection from the back: the
// first of equal largest points moves to the last place.
void sortPointsWithWeights(std::span<double> points, std::span<double> weights);

// Sets every entry of `consensus` to the minimiser of sum over k of R_k |x - J_k(i,j)| plus
// K lambda |x|: the points J_1(i,j)..J_K(i,j) and 0.0 with weights R_1..R_K and K lambda, sorted
// by sortPointsWithWeights and handed to weightedL1Minimizer.
void updateConsensus(std::span<const Matrix> networks, std::span<const double> weights,
                     double lambda, Matrix& consensus);

// Minimiser and minimum of f(x) = sum of weights[i] |x - points[i]| for points sorted ascending
// (at least one), found by walking the linear pieces of f from left to right and keeping the first
// best candidate. For non-negative weights x is the smallest weighted median.
struct L1Minimum {
  double x = 0.0;
  double value = 0.0;
};
L1Minimum weightedL1Minimizer(std::span<const double> points, std::span<const double> weights);

}  // namespace kintrace
