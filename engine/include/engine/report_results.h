#pragma once

#include <span>

#include "engine/inference_parameters.h"
#include "engine/inference_run.h"
#include "engine/matrix.h"
#include "engine/run_context.h"
#include "output/write_status.h"

namespace kintrace {

// Logs the final network, its link count and the confidence figures, writes GRN.dat, GRN.dot,
// GRN.tsv and GRN.deviation.tsv (the per-link deviations) in that order to
// context.outputDirectory (stopping at the first failure) and releases the joint stage's
// matrices. Sets run.linkCount, run.linkFraction, run.meanVariance and run.meanDeviation. Shows
// the final network and the per-link deviations to context.observer (onResults) before writing.
// Returns the first write failure, or success.
[[nodiscard]] WriteStatus reportResults(InferenceRun& run, const InferenceParameters& parameters,
                                        RunContext& context);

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
