#!/usr/bin/env bash
# Sets up and builds (scripts/setup.sh), then runs every test suite headless. Exits non-zero when a
# test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
KINTRACE_CMAKE_ARGS="${KINTRACE_CMAKE_ARGS:--DKINTRACE_WERROR=ON}" bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${KINTRACE_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
