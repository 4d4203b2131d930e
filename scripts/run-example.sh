#!/usr/bin/env bash
# Sets up and builds (scripts/setup.sh), then infers the network of the bundled example into
# ./example-output and lists the files it wrote.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
mkdir -p example-output
"${KINTRACE_BUILD_DIR:-build}"/cli/kintrace-cli infer examples/two_time_courses.dat --output-dir example-output
echo "Output files in $(pwd)/example-output:"
ls -l example-output
