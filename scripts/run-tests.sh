#!/usr/bin/env bash
# Sets up and builds (scripts/setup.sh), then runs every test suite headless. Exits non-zero when a
# test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
KINTRACE_CMAKE_ARGS="${KINTRACE_CMAKE_ARGS:--DKINTRACE_WERROR=ON}" bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${KINTRACE_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
# The fuzz harnesses of the file readers, a bounded time each (scripts/run-fuzzers.sh); they need
# clang, and a machine without it skips them with a line saying so.
if command -v clang++ >/dev/null 2>&1; then
  bash scripts/run-fuzzers.sh
else
  echo "run-tests: clang++ not found; fuzz harnesses skipped"
fi
