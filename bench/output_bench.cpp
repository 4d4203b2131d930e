// Speed of the output renderers and of writing a network matrix file: every number is built from
// its exact decimal expansion, so this shows what that costs per value.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <vector>

#include "output/matrix_files.h"
#include "output/renderers.h"

namespace kintrace {
namespace {

std::vector<double> randomValues(std::size_t count) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> uniform(-2.0, 2.0);
  std::vector<double> values(count);
  for (double& x : values) x = uniform(rng);
  return values;
}

void BM_RenderFixed(benchmark::State& state) {
  const auto values = randomValues(1024);
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(renderFixed(values[next++ % values.size()], 10, 6));
  }
}
BENCHMARK(BM_RenderFixed);

void BM_RenderFreeReal(benchmark::State& state) {
  const auto values = randomValues(1024);
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(renderFreeReal(values[next++ % values.size()]));
  }
}
BENCHMARK(BM_RenderFreeReal);

// GRN.dat for an n x n network, written to the system's temporary folder.
void BM_WriteNetworkMatrixFile(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto matrix = randomValues(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
  const auto folder = std::filesystem::temp_directory_path() / "kintrace-output-bench";
  std::filesystem::create_directories(folder);
  for (auto _ : state) {
    const auto status = writeNetworkMatrixFile(folder, matrix, n);
    if (!status.ok) state.SkipWithError(status.message.c_str());
  }
  std::filesystem::remove_all(folder);
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_WriteNetworkMatrixFile)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kintrace

BENCHMARK_MAIN();
