#!/bin/sh
# Builds and installs the R package kintrace from a copy of its sources, so that the checkout
# stays clean: copies SOURCEDIR to STAGINGDIR and runs R CMD INSTALL into LIBRARY, its log kept in
# STAGINGDIR/install.log and shown on failure. Needs KINTRACE_BUILD_DIR (the CMake build folder
# whose engine libraries the package links).
# Usage: install-package.sh R SOURCEDIR STAGINGDIR LIBRARY
set -eu
R=$1 source=$2 staging=$3 library=$4
rm -rf "$staging"
mkdir -p "$staging" "$library"
cp -R "$source" "$staging/kintrace"
if ! "$R" CMD INSTALL --no-multiarch --library="$library" "$staging/kintrace" \
    > "$staging/install.log" 2>&1; then
  cat "$staging/install.log" >&2
  exit 1
fi
