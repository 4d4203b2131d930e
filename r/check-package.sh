#!/bin/sh
# R CMD check of the package kintrace: builds its source tarball (vignette included) from a copy of
# the sources in WORKDIR, checks it, and fails when the check reports an error or a warning (notes
# pass). Needs KINTRACE_BUILD_DIR (the CMake build folder whose engine libraries it links).
# Usage: check-package.sh R SOURCEDIR WORKDIR
set -eu
R=$1 source=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
cp -R "$source" "$work/kintrace"
cd "$work"
"$R" CMD build kintrace > build.log 2>&1 || { cat build.log; exit 1; }
tarball=$(ls kintrace_*.tar.gz)
status=0
_R_CHECK_FORCE_SUGGESTS_=false "$R" CMD check --no-manual "$tarball" > check.log 2>&1 || status=$?
cat check.log
if [ "$status" -ne 0 ] || grep -q -E '^Status: .*(ERROR|WARNING)' check.log \
    || ! grep -q '^Status: ' check.log; then
  echo "check-package: R CMD check did not pass (see $work/kintrace.Rcheck)" >&2
  exit 1
fi
