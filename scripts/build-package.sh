#!/usr/bin/env bash
# Usage: scripts/build-package.sh [-j JOBS] [--no-tests]
#
# Builds a Release tree of Kintrace in its own folder (build-package/, or
# KINTRACE_PACKAGE_BUILD_DIR), runs its tests (all but those labelled slow), makes the Debian
# packages there with CPack (kintrace, kintrace-mpi, python3-kintrace, and r-cran-kintrace when
# the R package is built), checks them with lintian and prints each package's path, one a line
# after "Package: ".
#
# It first installs the Debian packages that building and checking a package need, when missing
# (scripts/setup.sh's sets build and package-check), and GoogleTest for the tests it runs
# (unit-tests); the rest of the suite's tools (Benchmark, clang, pytest, Xvfb) are not installed.
# The Python package's tests run when pytest is installed already, the R package's when testthat
# and withr are.
#
# -j JOBS (or KINTRACE_JOBS): parallel build and test jobs, all processors when unset.
# --no-tests (or KINTRACE_PACKAGE_TESTS=0): build without the tests and install nothing for them.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${KINTRACE_JOBS:-}
tests=${KINTRACE_PACKAGE_TESTS:-1}
while [ $# -gt 0 ]; do
  case $1 in
    -j) [ $# -ge 2 ] || { echo "build-package: -j needs a number" >&2; exit 2; }
        jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    --no-tests) tests=0; shift ;;
    -h|--help) sed -n '2,16s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "build-package: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done
jobs=${jobs:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "build-package: the job count must be a whole number above 0, not '$jobs'" >&2
  exit 2
fi

sets="build package-check"
[ "$tests" = 1 ] && sets+=" unit-tests"
KINTRACE_SETUP_ONLY=1 KINTRACE_SETUP_SETS=$sets bash scripts/setup.sh

build_dir=${KINTRACE_PACKAGE_BUILD_DIR:-build-package}
test_option=OFF
[ "$tests" = 1 ] && test_option=ON
# The install tree's own checks (tests/packaging) need the test tools; lintian checks the
# packages here instead.
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DKINTRACE_BUILD_TESTS=$test_option \
  -DKINTRACE_TEST_PACKAGING=OFF -DKINTRACE_BUILD_BENCH=OFF ${KINTRACE_CMAKE_ARGS:-}
cmake --build "$build_dir" -j "$jobs"

if [ "$tests" = 1 ]; then
  left_out=()
  # The interpreter the build found for the Python package (its tests run with it).
  python=$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
  if [ -n "$python" ] && ! "$python" -c "import pytest" 2>/dev/null; then
    echo "build-package: pytest is not installed: the Python package's tests are left out"
    left_out+=('^python_package_test$')
  fi
  # The R the build found for the R package, whose tests need testthat and withr.
  rscript=$(sed -n 's/^KINTRACE_RSCRIPT_EXECUTABLE:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
  if [ -n "$rscript" ] && ! "$rscript" -e 'library(testthat); library(withr)' >/dev/null 2>&1
  then
    echo "build-package: testthat or withr is not installed: the R package's tests are left out"
    left_out+=('^r_package_test$')
  fi
  skip=()
  if [ ${#left_out[@]} -gt 0 ]; then
    skip=(-E "$(IFS='|'; echo "${left_out[*]}")")
  fi
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" \
    -LE slow "${skip[@]}"
fi

rm -rf "$build_dir/packages"
cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$build_dir/packages"
packages=("$build_dir"/packages/*.deb)
lintian --fail-on error,warning "${packages[@]}"
echo "build-package: lintian reports no error and no warning"
for package in "${packages[@]}"; do
  echo "Package: $(cd "$(dirname "$package")" && pwd)/$(basename "$package")"
done
