// The joint loop: programmes towards the consensus, then a weighted-median consensus, until the
// objective settles.
#include "engine/joint_refinement.h"

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/joint_programme.h"
#include "engine/parallel_for.h"
#include "engine/run_observer.h"
#include "engine/stage_reporter.h"
#include "engine/time_left.h"
#include "output/number_text.h"

namespace kintrace {

double jointObjective(std::span<const Matrix> networks, const Matrix& consensus,
                      std::span<const double> weights, double lambda) {
  const int n = consensus.rows();
  const int k = static_cast<int>(networks.size());
  const double divisor = static_cast<double>(n) * n * k;
  double objective = 0.0;
  for (int d = 0; d < k; ++d) {
    const Matrix& network = networks[static_cast<std::size_t>(d)];
    const double weight = weights[static_cast<std::size_t>(d)];
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) {
        const double c = consensus(i, j);
        objective += (weight * std::fabs(c - network(i, j)) + lambda * std::fabs(c)) / divisor;
      }
    }
  }
  return objective;
}

void sortPointsWithWeights(std::span<double> points, std::span<double> weights) {
  // After the pass for `last`, positions last..end hold the largest points in ascending order.
  for (std::size_t last = points.size(); last >= 1; --last) {
    std::size_t largest = 0;
    for (std::size_t p = 1; p < last; ++p) {
      if (points[p] > points[largest]) {
        largest = p;
      }
    }
    std::swap(points[largest], points[last - 1]);
    std::swap(weights[largest], weights[last - 1]);
  }
}

L1Minimum weightedL1Minimizer(std::span<const double> points, std::span<const double> weights) {
  const std::size_t n = points.size();
  const auto a = [&](std::size_t i) { return points[i - 1]; };  // 1-based
  const auto w = [&](std::size_t i) { return weights[i - 1]; };

  double weightedSum = 0.0;  // P
  double totalWeight = 0.0;  // W
  for (std::size_t i = 1; i <= n; ++i) {
    weightedSum += w(i) * a(i);
    totalWeight += w(i);
  }

  // Left piece, x <= a_1: f = P - W x. Its candidate is taken without comparison.
  L1Minimum best{weightedSum / totalWeight, 0.0};
  if (weightedSum / totalWeight > a(1)) {
    best = {a(1), weightedSum - totalWeight * a(1)};
  }

  // Inner pieces a_(k-1) <= x <= a_k: f = q + s x. A later candidate wins only when strictly
  // better.
  for (std::size_t k = 2; k <= n; ++k) {
    double q = 0.0;
    double s = 0.0;
    for (std::size_t i = 1; i <= n; ++i) {
      if (i < k) {
        q += -w(i) * a(i);
        s += w(i);
      } else {
        q += w(i) * a(i);
        s -= w(i);
      }
    }
    const double zero = -q / s;
    L1Minimum candidate;
    if (a(k - 1) < zero && zero <= a(k)) {
      candidate = {zero, 0.0};
    } else {
      candidate.x = s < 0.0 ? a(k) : a(k - 1);
      candidate.value = q + s * candidate.x;
    }
    if (candidate.value < best.value) {
      best = candidate;
    }
  }

  // Right piece, x >= a_n: f = -P + W x.
  double q = 0.0;
  double s = 0.0;
  for (std::size_t i = 1; i <= n; ++i) {
    q += w(i) * a(i);
    s += w(i);
  }
  q = -q;
  const double zero = -q / s;
  L1Minimum candidate = zero < a(n) ? L1Minimum{a(n), q + s * a(n)} : L1Minimum{zero, 0.0};
  if (candidate.value < best.value) {
    best = candidate;
  }
  return best;
}

void updateConsensus(std::span<const Matrix> networks, std::span<const double> weights,
                     double lambda, Matrix& consensus, int threadCount) {
  const std::size_t k = networks.size();
  const int n = consensus.rows();
  const double zeroWeight = static_cast<double>(k) * lambda;
  // One item per column of the consensus; each worker keeps its own points and weights.
  struct PointsAndWeights {
    std::vector<double> points;
    std::vector<double> weights;
  };
  const int workers = workerCountFor(threadCount, n);
  std::vector<WorkerSlot<PointsAndWeights>> scratch(static_cast<std::size_t>(workers));
  for (auto& slot : scratch) {
    slot.value.points.resize(k + 1);
    slot.value.weights.resize(k + 1);
  }
  parallelFor(n, workers, [&](int worker, int item) {
    std::vector<double>& points = scratch[static_cast<std::size_t>(worker)].value.points;
    std::vector<double>& pointWeights = scratch[static_cast<std::size_t>(worker)].value.weights;
    const int j = item + 1;
    for (int i = 1; i <= n; ++i) {
      for (std::size_t d = 0; d < k; ++d) {
        points[d] = networks[d](i, j);
        pointWeights[d] = weights[d];
      }
      points[k] = 0.0;
      pointWeights[k] = zeroWeight;
      sortPointsWithWeights(points, pointWeights);
      consensus(i, j) = weightedL1Minimizer(points, pointWeights).x;
    }
  });
}

Status runJointRefinement(JointState& state, std::span<const double> weights,
                          const InferenceParameters& parameters, RunContext& context,
                          JointResult& result) {
  const int datasets = state.datasetCount;
  const int n = state.variableCount;
  weights = weights.first(static_cast<std::size_t>(datasets));

  state.passRows.assign(static_cast<std::size_t>(datasets), Matrix());
  for (int k = 0; k < datasets && state.form == ProgrammeForm::tableau; ++k) {
    state.passRows[static_cast<std::size_t>(k)] = Matrix(n, n);
  }
  result = JointResult{};
  result.finalNetwork = Matrix(n, n);
  state.consensusNetwork = Matrix(n, n);
  for (int k = 0; k < datasets; ++k) {
    const Matrix& particular = state.datasetNetworks[static_cast<std::size_t>(k)];
    for (int j = 1; j <= n; ++j) {
      for (int i = 1; i <= n; ++i) {
        state.consensusNetwork(i, j) += particular(i, j) / datasets;
      }
    }
  }
  const std::span<const Matrix> networks(state.datasetNetworks);
  // Hands the networks over to the caller.
  const auto finish = [&]() {
    result.datasetNetworks = std::move(state.datasetNetworks);
    result.consensusNetwork = std::move(state.consensusNetwork);
  };
  if (datasets == 0) {
    // No dataset block: nothing to join; the result matrices stay zero and no record is written.
    finish();
    return Status::success();
  }

  // An objective that overflows only through Lambda's term has Lambda as its cause, not the data:
  // the run ends there, naming it.
  const auto lambdaOverflows = [&](double value) {
    return !std::isfinite(value) && std::isfinite(parameters.lambda) &&
           std::isfinite(jointObjective(networks, state.consensusNetwork, weights, 0.0));
  };
  const auto lambdaFailure = [&]() {
    return Status::notFinite("the joint objective is not a finite number: Lambda " +
                             seventeenDigitText(parameters.lambda) +
                             " times the consensus links passes the range of double precision; "
                             "no result file was replaced. Choose a smaller Lambda");
  };

  if (context.passSolver != nullptr) context.passSolver->beginRun();
  double objective = jointObjective(networks, state.consensusNetwork, weights, parameters.lambda);
  if (lambdaOverflows(objective)) return lambdaFailure();
  context.log.logSeparator();
  context.log.logInitialObjective(objective);
  result.initialObjective = objective;
  std::vector<double> history{objective};  // for the estimate of the time left
  int programmesPerPass = 0;
  for (int k = 0; k < datasets; ++k) {
    if (state.nullSpaceDims[static_cast<std::size_t>(k)] >= 1) programmesPerPass += n;
  }
  const auto loopStart = std::chrono::steady_clock::now();
  // The observer hears of each iteration with an estimate of the time the rest will take.
  const auto reportIteration = [&](int iteration, double reached, int iterationsLeft,
                                   bool bound) {
    if (context.observer == nullptr) return;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - loopStart;
    context.observer->onProgress({.stage = RunProgress::Stage::IterationDone,
                                  .datasetCount = datasets,
                                  .iteration = iteration,
                                  .iterationLimit = iterationLimit,
                                  .objective = reached,
                                  .secondsLeft = elapsed.count() / iteration * iterationsLeft,
                                  .iterationsLeft = iterationsLeft,
                                  .leftIsBound = bound});
  };

  double previous = initialPreviousObjective;
  int iteration = 0;
  // Each pass moves the dataset networks, then the consensus. The loop ends when the objective
  // settles (a NaN difference counts as settled), after iterationLimit passes, after the only
  // pass of a single dataset, or when the observer asks the run to stop (before a pass, or during
  // one, whose programmes then leave the networks unchanged).
  while (std::fabs(previous - objective) > objectiveTolerance) {
    if (cancelRequested(context.observer)) break;
    ++iteration;
    context.log.logSeparator();
    context.log.logIterationNumber(iteration);
    context.log.logSeparator();
    previous = objective;
    result.finalNetwork = state.consensusNetwork;
    StageReporter(context.observer, StageProgress::Stage::Programmes, programmesPerPass, iteration)
        .report(0);
    const PassStatistics pass = refineDatasetNetworks(state, context);
    if (cancelRequested(context.observer)) break;
    result.programmesSolved += programmesPerPass;
    result.resolvedProgrammes += pass.resolvedProgrammes;
    result.keptRows += pass.keptRows;
    if (datasets == 1) {
      result.finalNetwork = state.datasetNetworks[0];
      reportIteration(iteration, objective, 0, false);
      break;
    }
    StageReporter(context.observer, StageProgress::Stage::Consensus, 1, iteration).report(0);
    updateConsensus(networks, weights, parameters.lambda, state.consensusNetwork,
                    context.threadCount);
    objective = jointObjective(networks, state.consensusNetwork, weights, parameters.lambda);
    if (lambdaOverflows(objective)) return lambdaFailure();
    context.log.logSeparator();
    context.log.logObjectivePair(previous, objective);
    result.objectives.push_back(objective);
    history.push_back(objective);
    // Until two differences show how fast the objective settles, only the limit is known.
    const int left = expectedIterationsLeft(history, objectiveTolerance, iterationLimit);
    reportIteration(iteration, objective, left,
                    history.size() < 3 && left == iterationLimit - iteration);
    if (iteration >= iterationLimit) {
      break;
    }
  }
  result.iterationsRun = iteration;
  result.finalObjective = objective;
  finish();
  if (!context.log.status().ok) return Status::fromWrite(context.log.status());
  // A stopped loop leaves its networks incomplete; nothing of them is to be reported.
  if (cancelRequested(context.observer)) return Status::cancelled();
  return Status::success();
}

}  // namespace kintrace
