#!/usr/bin/env bash
# Installs the Debian packages Kintrace needs (only those missing), then configures and builds
# everything into ./build. Safe to run again: it only does what is not done yet.
set -euo pipefail
cd "$(dirname "$0")/.."

# The Debian packages by what they are for. KINTRACE_SETUP_SETS names the sets to install (all of
# them when unset): scripts/build-package.sh takes only what building and checking a package
# needs.
declare -A sets
# Configuring and building every program, the Python and R packages and the Debian packages.
sets[build]="build-essential cmake pkg-config libcli11-dev nlohmann-json3-dev
  qt6-base-dev qt6-svg-dev qt6-charts-dev libgraphviz-dev libglpk-dev liblapack-dev libssl-dev
  libopenmpi-dev openmpi-bin python3 python3-dev python3-pybind11 r-base-dev r-cran-rcpp
  librsvg2-bin dpkg-dev fakeroot"
# The GoogleTest suites (graphviz: some of them check that dot reads the graph files; locales:
# localedef builds the comma-decimal locale that the writers' tests write under).
sets[unit-tests]="libgtest-dev libgmock-dev graphviz locales"
# Checking a Debian package.
sets[package-check]="lintian"
# The rest of the suite: benchmarks, the Python and R packages' tests, the fuzzers (clang), the window
# under a virtual display, the install tree's checks.
sets[other-tests]="libbenchmark-dev time xvfb xauth
  python3-numpy python3-pandas python3-pytest python3-networkx python3-tqdm python3-anndata
  r-cran-testthat r-cran-withr r-cran-knitr r-cran-rmarkdown r-bioc-summarizedexperiment r-cran-igraph
  clang libclang-rt-14-dev desktop-file-utils appstream groff-base"

packages=()
for set in ${KINTRACE_SETUP_SETS:-build unit-tests package-check other-tests}; do
  if [ -z "${sets[$set]+x}" ]; then
    echo "setup: no package set '$set' (there are: ${!sets[*]})" >&2
    exit 2
  fi
  # shellcheck disable=SC2206 # a set is a list of words
  packages+=(${sets[$set]})
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi

# KINTRACE_SETUP_ONLY=1: install the packages and stop (scripts/build-package.sh configures its
# own tree).
if [ "${KINTRACE_SETUP_ONLY:-0}" = 1 ]; then exit 0; fi

build_dir=${KINTRACE_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${KINTRACE_CMAKE_ARGS:-}
cmake --build "$build_dir" -j "${KINTRACE_JOBS:-$(nproc)}"
