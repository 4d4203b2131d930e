#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz with clang (address and undefined-behaviour
# sanitizers on) in their own build folder, writes their seed corpus and runs each for a bounded
# time. Exits non-zero, with a line saying which harness and which input, when one finds a crash,
# a sanitizer report, a leak, a timeout or a memory blow-up.
#
#   KINTRACE_FUZZ_SECONDS   seconds per harness (default 50)
#   KINTRACE_FUZZ_BUILD_DIR build folder (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${KINTRACE_FUZZ_SECONDS:-50}
build_dir=${KINTRACE_FUZZ_BUILD_DIR:-build-fuzz}
harnesses=(fuzz_data_file_reader fuzz_table_import fuzz_network_reader fuzz_whole_run)

if ! command -v clang++ >/dev/null 2>&1; then
  echo "run-fuzzers: clang++ not found; the fuzz harnesses need clang and libclang-rt (skipped)"
  exit 0
fi

launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DKINTRACE_FUZZ=ON -DKINTRACE_SANITIZE=ON -DKINTRACE_BUILD_APP=OFF \
  -DKINTRACE_BUILD_TESTS=OFF -DKINTRACE_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target "${harnesses[@]}" make_fuzz_seeds

corpus="$build_dir/fuzz-corpus"
artifacts="$build_dir/fuzz-artifacts"
mkdir -p "$artifacts"
"$build_dir/tests/fuzz/make_fuzz_seeds" "$corpus"

failed=0
for harness in "${harnesses[@]}"; do
  echo "run-fuzzers: $harness for ${seconds}s"
  # -rss_limit_mb: a reader that allocates far beyond what its input holds is a finding too.
  if ! "$build_dir/tests/fuzz/$harness" "$corpus/$harness" -max_total_time="$seconds" \
      -max_len=65536 -rss_limit_mb=1024 -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$artifacts/$harness-" >"$artifacts/$harness.log" 2>&1; then
    tail -n 40 "$artifacts/$harness.log"
    found=$(ls -t "$artifacts/$harness-"* 2>/dev/null | head -n 1 || true)
    echo "run-fuzzers: FAILED: $harness found an input that breaks it: ${found:-see $artifacts/$harness.log}"
    failed=1
  else
    grep -E "^(stat::number_of_executed_units|Done)" "$artifacts/$harness.log" || true
  fi
done
if [ "$failed" -ne 0 ]; then exit 1; fi
echo "run-fuzzers: no finding in ${#harnesses[@]} harnesses"
