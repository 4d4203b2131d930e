// Whole inference runs on generated data files: wall time, iterations to converge, time per
// iteration, peak memory, for N = 10, 50, 100 (and 250) variables, K = 2 and 5 time courses, on
// 1 and 2 threads.
//
// Each run happens in a child process so that its peak resident memory (ru_maxrss from wait4) is
// its own. The data files come from tests/engine/linear_dynamics_file.h.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/run_inference.h"
#include "test_support/linear_dynamics_file.h"

namespace {

std::filesystem::path benchFolder() {
  static const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kintrace_bench_engine_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  return folder;
}

// Writes (once) the generated data file of `genes` genes and `courses` courses.
std::filesystem::path generateDataFile(int genes, int courses) {
  const std::filesystem::path path =
      benchFolder() / ("gen_" + std::to_string(genes) + "_" + std::to_string(courses) + ".dat");
  if (std::filesystem::exists(path)) return path;
  std::ofstream out(path);
  kintrace::testing::writeLinearDynamicsData(
      out, {.genes = genes, .courses = courses, .seed = 12345u + static_cast<unsigned>(genes * 10 + courses)});
  return path;
}

struct ChildResult {
  int ok = 0;
  int iterations = 0;
  double seconds = 0.0;
};

void runEngine(benchmark::State& state) {
  const int variables = static_cast<int>(state.range(0));
  const int courses = static_cast<int>(state.range(1));
  const int threads = static_cast<int>(state.range(2));
  const std::filesystem::path data = generateDataFile(variables - 1, courses);
  const std::filesystem::path out =
      benchFolder() / ("out_" + std::to_string(variables) + "_" + std::to_string(courses) + "_" +
                       std::to_string(threads));
  std::filesystem::create_directories(out);

  ChildResult result;
  long peakKilobytes = 0;
  for (auto _ : state) {
    int channel[2];
    if (::pipe(channel) != 0) {
      state.SkipWithError("pipe failed");
      return;
    }
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(channel[0]);
      kintrace::RunSettings settings;
      settings.outputDirectory = out;
      settings.threadCount = threads;
      const auto start = std::chrono::steady_clock::now();
      const kintrace::RunOutcome outcome =
          kintrace::runInference(data.string(), kintrace::InferenceParameters{}, settings);
      ChildResult sent{outcome.ok() ? 1 : 0, outcome.summary.iterations,
                       std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
      const ssize_t written = ::write(channel[1], &sent, sizeof sent);
      ::_exit(written == static_cast<ssize_t>(sizeof sent) ? 0 : 1);
    }
    ::close(channel[1]);
    const ssize_t got = ::read(channel[0], &result, sizeof result);
    ::close(channel[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    if (got != static_cast<ssize_t>(sizeof result) || result.ok != 1) {
      state.SkipWithError("run failed");
      return;
    }
    state.SetIterationTime(result.seconds);
    peakKilobytes = usage.ru_maxrss;
  }
  state.counters["iterations"] = result.iterations;
  state.counters["s_per_iteration"] = result.seconds / std::max(1, result.iterations);
  state.counters["peak_MiB"] = static_cast<double>(peakKilobytes) / 1024.0;
}

// N = G + 1 variables, K courses, threads.
BENCHMARK(runEngine)
    ->ArgNames({"N", "K", "threads"})
    ->ArgsProduct({{10, 50, 100}, {2, 5}, {1, 2}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
// The largest size the programmes allow, on two threads and two courses only (minutes per run).
BENCHMARK(runEngine)
    ->ArgNames({"N", "K", "threads"})
    ->Args({250, 2, 2})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
