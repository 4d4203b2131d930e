// Speed of the co-expression scores on one thread: the kernel mutual information of every pair of
// G gene rows over M samples (about G^2 M^2 / 4 exponentials) and the rate correlation, for
// G = 100 and 250 and M between 20 and 126 (126: the samples of a 100-gene DREAM4 file with six
// time courses), and G = 500 with the 30 samples of a generated two-course file. Values in [0, 1) like normalised expression data, a few of them repeated.
#include <benchmark/benchmark.h>

#include <random>

#include "engine/coexpression.h"

namespace kintrace {
namespace {

Matrix randomTable(int rows, int columns) {
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  Matrix table(rows, columns);
  for (int j = 1; j <= columns; ++j) {
    for (int i = 1; i <= rows; ++i) table(i, j) = uniform(rng);
  }
  // Steady states repeat a value over the last samples of a course.
  for (int i = 1; i <= rows; i += 7) {
    for (int j = columns / 2; j <= columns; ++j) table(i, j) = table(i, columns / 2);
  }
  return table;
}

void BM_MutualInformation(benchmark::State& state) {
  const int genes = static_cast<int>(state.range(0));
  const int samples = static_cast<int>(state.range(1));
  const Matrix expression = randomTable(genes, samples);
  for (auto _ : state) {
    benchmark::DoNotOptimize(computeMutualInformation(expression, 1));
  }
  state.SetItemsProcessed(state.iterations() * genes * (genes + 1) / 2);  // pairs
}
BENCHMARK(BM_MutualInformation)
    ->ArgsProduct({{100, 250}, {20, 50, 100, 126}})
    ->Args({500, 30})  // a generated file of 500 variables and two courses
    ->Unit(benchmark::kMillisecond);

void BM_RateCorrelation(benchmark::State& state) {
  const int genes = static_cast<int>(state.range(0));
  const int columns = static_cast<int>(state.range(1));
  const Matrix rates = randomTable(genes, columns);
  for (auto _ : state) {
    benchmark::DoNotOptimize(computeRateCorrelation(rates, columns));
  }
  state.SetItemsProcessed(state.iterations() * genes * (genes + 1) / 2);
}
BENCHMARK(BM_RateCorrelation)->ArgsProduct({{100, 250, 500}, {120}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kintrace

BENCHMARK_MAIN();
