// Speed of the two numeric kernels on the shapes the inference run gives them: the SVD of a
// dataset matrix and the simplex solution of one network-row programme.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "numeric/aligned_vector.h"
#include "numeric/recorded_steps.h"
#include "numeric/simplex_layout.h"
#include "numeric/simplx.h"
#include "numeric/svdcmp.h"
#include "numeric/vector_kernel.h"
#include "support/linear_programme.h"

namespace kintrace {
namespace {

// Makes `kernel` the active vector kernel, or marks the benchmark skipped and returns false when
// this processor does not run it.
bool useKernel(benchmark::State& state, VectorKernel kernel) {
  if (setVectorKernel(kernel)) return true;
  state.SkipWithError("kernel not supported by this processor");
  return false;
}

// svdcmp on an m x n matrix of uniform entries. Each iteration copies the matrix back into the
// work buffer (O(m n), small against the O(m n^2) decomposition).
void BM_Svdcmp(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> original(static_cast<std::size_t>(m) * n);
  for (double& x : original) x = uniform(rng);
  std::vector<double> a(original.size());
  std::vector<double> w(static_cast<std::size_t>(n));
  std::vector<double> v(static_cast<std::size_t>(n) * n);
  for (auto _ : state) {
    a = original;
    svdcmp(a.data(), m, n, m, n, w.data(), v.data(), nullptr);
    benchmark::DoNotOptimize(w.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Svdcmp)->Args({20, 100})->Args({100, 100})->Args({500, 500})->Unit(benchmark::kMillisecond);

// simplx on equality programmes shaped like one network row and built entry by entry as the engine
// builds them: N rows, Z = 0.8 N null-space pairs and N residual pairs (2 Z + 2 N columns), a
// random orthonormal V and random right-hand sides. Four different programmes are solved in turn;
// the tableau and the workspace are reused, and each iteration copies the programme's tableau in.
// Arguments: N, layout (0 plain, 1 paired), kernel (index into allVectorKernels; the plain layout
// uses the compiler's own vectorisation and ignores it). Counters: "pivots", the mean number of
// exchange steps per call, and "useful_GFlops", the multiplies and subtracts the plain layout's
// exchange steps make (counted once per programme in the plain layout; the paired layout makes the
// same steps, or skips some whose results nobody reads), per second. The paired layout runs as
// the engine runs it: only the constants column of the final tableau is read.
void BM_SimplxNetworkProgramme(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto layout = state.range(1) == 0 ? SimplexLayout::plain : SimplexLayout::paired;
  const VectorKernel kernel = allVectorKernels[state.range(2)];
  if (!useKernel(state, kernel)) return;
  const testing::NetworkTableauShape shape{.n = n, .z = (4 * n) / 5};
  std::mt19937_64 rng(2026);
  std::vector<Tableau> originals;
  std::vector<long long> usefulEntries;
  Tableau a;
  SimplexWorkspace work;
  std::vector<int> nonBasic;
  std::vector<int> basic;
  SimplexOutcome code = SimplexOutcome::optimal;
  int variables = 0;
  for (int p = 0; p < 4; ++p) {
    originals.push_back(testing::makeNetworkTableau(shape, rng, variables));
    a = originals.back();
    simplxWithLayout(a, n, variables, 0, 0, n, code, nonBasic, basic, work, nullptr,
                     SimplexLayout::plain, nullptr);
    usefulEntries.push_back(work.updatedEntryCount);
  }
  work.finalTableau =
      layout == SimplexLayout::paired ? FinalTableau::constantsOnly : FinalTableau::whole;
  long long pivots = 0;
  long long retired = 0;
  long long retiredReads = 0;
  double flops = 0.0;
  std::size_t next = 0;
  for (auto _ : state) {
    a = originals[next];
    simplxWithLayout(a, n, variables, 0, 0, n, code, nonBasic, basic, work, nullptr, layout,
                     nullptr);
    pivots += work.pivotCount;
    retired += work.retiredArtificialCount;
    retiredReads += work.retiredColumnReads;
    flops += 2.0 * static_cast<double>(usefulEntries[next]);
    next = (next + 1) % originals.size();
    benchmark::DoNotOptimize(code);
    benchmark::ClobberMemory();
  }
  setVectorKernel(chooseVectorKernel(nullptr));
  state.SetLabel(std::string(layout == SimplexLayout::plain ? "plain" : "paired") + "/" +
                 std::string(vectorKernelName(kernel)));
  state.counters["pivots"] =
      benchmark::Counter(static_cast<double>(pivots), benchmark::Counter::kAvgIterations);
  state.counters["retired"] =
      benchmark::Counter(static_cast<double>(retired), benchmark::Counter::kAvgIterations);
  state.counters["retired_reads"] =
      benchmark::Counter(static_cast<double>(retiredReads), benchmark::Counter::kAvgIterations);
  state.counters["columns"] = variables;
  state.counters["useful_GFlops"] = benchmark::Counter(flops * 1e-9, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimplxNetworkProgramme)
    ->ArgNames({"N", "paired", "kernel"})
    ->ArgsProduct({{100, 250}, {0}, {0}})
    ->ArgsProduct({{100, 250}, {1}, {0, 1, 2, 3}})
    ->Args({500, 0, 0})
    ->Args({500, 1, 3})
    ->Unit(benchmark::kMillisecond);

// The yardstick: one dense rank-1 update of a tableau of the same shape (N + 2 rows, 2 (Z + N) + 1
// columns, Z = 0.8 N), every column updated, with the given kernel: a record of one step (pivot
// row outside the columns) brought into every column.
void BM_PlainRankOneUpdate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const VectorKernel kernel = allVectorKernels[state.range(1)];
  if (!useKernel(state, kernel)) return;
  const int rows = n + 2;
  const int stride = paddedColumnLength(rows);
  const int columns = 2 * ((4 * n) / 5 + n) + 1;
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> tableau(static_cast<std::size_t>(stride) * columns);
  for (double& x : tableau) x = uniform(rng);
  std::vector<double> source(static_cast<std::size_t>(stride));
  for (double& x : source) x = uniform(rng) * 1e-3;
  std::vector<double> multipliers;
  std::vector<StepsTarget> targets;
  for (int q = 0; q < columns; ++q) {
    targets.push_back({tableau.data() + static_cast<std::size_t>(q) * stride,
                       static_cast<std::size_t>(q), 0});
    multipliers.push_back(uniform(rng));
  }
  const int pivotRow = rows;
  RecordedSteps step;
  step.sources = source.data();
  step.multipliers = multipliers.data();
  step.multiplierStride = static_cast<std::size_t>(columns);
  step.pivotRows = &pivotRow;
  step.count = 1;
  for (auto _ : state) {
    applyExchangeStepsToColumns(targets, step, 0, rows);
    for (double& m : multipliers) m = -m;  // keeps the values bounded over many iterations
    benchmark::ClobberMemory();
  }
  setVectorKernel(chooseVectorKernel(nullptr));
  state.SetLabel(std::string(vectorKernelName(kernel)));
  state.counters["GFlops"] = benchmark::Counter(2e-9 * rows * columns, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlainRankOneUpdate)
    ->ArgNames({"N", "kernel"})
    ->ArgsProduct({{100, 250, 500}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMicrosecond);

// The deferred exchange steps alone: a full record of 12 steps brought into every stored column
// (Z + N of them, as in the paired layout), N + 2 rows each, every multiplier non-zero, pivot rows
// spread over the column. Counter "GFlops": the multiplies and subtracts of those steps per second.
void BM_ExchangeStepsOnColumns(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const VectorKernel kernel = allVectorKernels[state.range(1)];
  if (!useKernel(state, kernel)) return;
  constexpr int stepCount = 12;
  const int rows = n + 2;
  const int stride = paddedColumnLength(rows);
  const int columns = (4 * n) / 5 + n;
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> tableau(static_cast<std::size_t>(stride) * columns);
  for (double& x : tableau) x = uniform(rng);
  std::vector<double> sources(static_cast<std::size_t>(stride) * stepCount);
  for (double& x : sources) x = uniform(rng) * 1e-3;
  std::vector<double> multipliers(static_cast<std::size_t>(columns) * stepCount);
  for (double& x : multipliers) x = uniform(rng);
  std::vector<int> pivotRows(stepCount);
  for (int s = 0; s < stepCount; ++s) pivotRows[static_cast<std::size_t>(s)] = 1 + (37 * s + 11) % n;
  std::vector<StepsTarget> targets;
  for (int q = 0; q < columns; ++q) {
    targets.push_back({tableau.data() + static_cast<std::size_t>(q) * stride,
                       static_cast<std::size_t>(q), 0});
  }
  RecordedSteps steps;
  steps.sources = sources.data();
  steps.sourceStride = static_cast<std::size_t>(stride);
  steps.multipliers = multipliers.data();
  steps.multiplierStride = static_cast<std::size_t>(columns);
  steps.pivotRows = pivotRows.data();
  steps.count = stepCount;
  for (auto _ : state) {
    applyExchangeStepsToColumns(targets, steps, 0, rows - 1);
    for (double& m : multipliers) m = -m;  // keeps the values bounded over many iterations
    benchmark::ClobberMemory();
  }
  setVectorKernel(chooseVectorKernel(nullptr));
  state.SetLabel(std::string(vectorKernelName(kernel)));
  state.counters["GFlops"] = benchmark::Counter(2e-9 * (rows - 1) * columns * stepCount,
                                                benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ExchangeStepsOnColumns)
    ->ArgNames({"N", "kernel"})
    ->ArgsProduct({{100, 250, 500}, {0, 2, 3}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kintrace

BENCHMARK_MAIN();
