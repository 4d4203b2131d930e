// Speed of the two numeric kernels on the shapes the inference run gives them: the SVD of a
// dataset matrix and the simplex solution of one network-row programme.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "numeric/simplx.h"
#include "numeric/svdcmp.h"
#include "support/linear_programme.h"

namespace kintrace {
namespace {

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

// simplx on equality programmes shaped like one network row: N rows, Z = 0.8 N null-space pairs
// and N residual pairs (2 Z + 2 N columns), a random orthonormal V and random right-hand sides.
// Four different programmes are solved in turn; the tableau and the workspace are reused, and
// each iteration copies the programme's tableau in. "pivots" is the mean number of exchange steps
// per call.
void BM_SimplxNetworkProgramme(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int z = (4 * n) / 5;
  std::mt19937_64 rng(2026);
  std::vector<Tableau> originals;
  int variables = 0;
  for (int p = 0; p < 4; ++p) {
    const testing::LinearProgramme lp = testing::makeNetworkProgramme(n, z, 0, rng);
    variables = lp.variableCount;
    originals.push_back(testing::toTableau(lp));
  }
  Tableau a;
  SimplexWorkspace work;
  std::vector<int> nonBasic;
  std::vector<int> basic;
  int code = 0;
  long long pivots = 0;
  std::size_t next = 0;
  for (auto _ : state) {
    a = originals[next];
    next = (next + 1) % originals.size();
    simplx(a, n, variables, 0, 0, n, code, nonBasic, basic, work, nullptr);
    pivots += work.pivotCount;
    benchmark::DoNotOptimize(code);
    benchmark::ClobberMemory();
  }
  state.counters["pivots"] =
      benchmark::Counter(static_cast<double>(pivots), benchmark::Counter::kAvgIterations);
  state.counters["columns"] = variables;
}
BENCHMARK(BM_SimplxNetworkProgramme)->Arg(50)->Arg(100)->Arg(250)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kintrace

BENCHMARK_MAIN();
