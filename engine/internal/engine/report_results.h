#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/inference_parameters.h"
#include "engine/joint_refinement.h"
#include "engine/matrix.h"
#include "engine/run_context.h"
#include "output/status.h"

namespace kintrace {

// Logs the final network of `joint`, its link count and the confidence figures (how far the
// dataset networks, weighted by `weights`, still differ from the consensus), shows the final
// network and the per-link deviations to context.observer (onResults), then writes GRN.dat,
// GRN.dot, GRN.tsv, GRN.deviation.tsv (the per-link deviations) and GRN.timecourses.tsv (each
// time course's value and the support of each link) in that order to context.outputDirectory,
// stopping at the first failure.
// `names` holds the N variable names as GRN.dot shows them (padded short forms), the first
// `geneCount` of them genes; the table files carry context.fullNames when the run has them. Sets
// `linkCount` to the links of the gene block that reach parameters.linkStrengthThreshold. Returns the first write
// failure (of a result file or of the run log), or success.
// `coexpression` is the pruned co-expression matrix, shown to the observer beside the networks.
[[nodiscard]] Status reportResults(const JointResult& joint, const Matrix& coexpression,
                                   std::span<const double> weights,
                                   const std::vector<std::string>& names, int geneCount,
                                   const InferenceParameters& parameters, RunContext& context,
                                   int& linkCount);

struct LinkCount {
  int count = 0;         // G*G minus the gene-block entries of magnitude below the threshold
  float fraction = 0.0f; // 1 - small / (N*N), computed in double, held in single precision
};

// Counts the links of the gene block (rows and columns 1..geneCount) of the N x N `network` whose
// magnitude is not below `threshold` (a NaN entry counts as a link). The fraction divides the
// small entries by all N*N entries.
LinkCount countNonZeroLinks(const Matrix& network, int geneCount, double threshold);

struct Confidence {
  double meanVariance = 0.0;
  double meanDeviation = 0.0;
};

// Fills `variance` and `deviation` (N x N, reallocated) with sum over k of
// R_k (Jc(i,j) - J_k(i,j))^2 / K and its square root, and returns both means over the N*N entries.
// `networks` holds K matrices, `weights` K values.
Confidence evaluateConfidence(const Matrix& consensus, std::span<const Matrix> networks,
                              std::span<const double> weights, Matrix& variance,
                              Matrix& deviation);

}  // namespace kintrace
