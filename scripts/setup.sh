#!/usr/bin/env bash
# Installs the Debian packages Kintrace needs (only those missing), then configures and builds
# everything into ./build. Safe to run again: it only does what is not done yet.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev
  nlohmann-json3-dev
  qt6-base-dev qt6-svg-dev qt6-charts-dev
  libgraphviz-dev
  nlohmann-json3-dev
  libglpk-dev
  liblapack-dev
  libssl-dev
  libopenmpi-dev openmpi-bin
  graphviz
  time
  xvfb xauth
  python3 python3-dev python3-pybind11 python3-numpy python3-pandas python3-pytest
  python3-networkx python3-tqdm
  r-base-dev r-cran-rcpp r-cran-testthat r-cran-withr r-cran-knitr r-cran-rmarkdown
  r-bioc-summarizedexperiment r-cran-igraph
  clang libclang-rt-14-dev
  librsvg2-bin
  desktop-file-utils appstream groff-base dpkg-dev fakeroot
)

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
cmake --build "$build_dir" -j "$(nproc)"
