#!/usr/bin/env bash
# Builds a Release tree of Kintrace in its own folder (build-package/, or KINTRACE_PACKAGE_BUILD_DIR)
# and makes the Debian package kintrace_<version>_<arch>.deb there with CPack. Prints the
# package's path as its last line. Installs the Debian packages the build needs first, as
# scripts/setup.sh does, when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

KINTRACE_SETUP_ONLY=1 bash scripts/setup.sh

build_dir=${KINTRACE_PACKAGE_BUILD_DIR:-build-package}
jobs=${KINTRACE_JOBS:-$(nproc)}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DKINTRACE_BUILD_TESTS=OFF \
  -DKINTRACE_BUILD_BENCH=OFF ${KINTRACE_CMAKE_ARGS:-}
cmake --build "$build_dir" -j "$jobs"
rm -f "$build_dir"/kintrace_*.deb
(cd "$build_dir" && cpack -G DEB)
package=$(ls "$build_dir"/kintrace_*.deb)
echo "Package: $(cd "$(dirname "$package")" && pwd)/$(basename "$package")"
