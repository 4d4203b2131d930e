#!/bin/sh
# Builds and installs the R package kintrace from a copy of its sources, so that the checkout
# stays clean: copies SOURCEDIR to STAGINGDIR and runs R CMD INSTALL into LIBRARY, its log kept in
# STAGINGDIR/install.log and shown on failure. Then builds the vignette with the package just
# installed and installs the package again with it (only a link: the copy keeps the objects of the
# first build), so that vignette("kintrace") opens it; without knitr, rmarkdown or pandoc the
# package is installed without a built vignette, with a line saying so. The vignette reads the
# public data sets from KINTRACE_SHARED_DATA_DIR when set (and shows its code unrun without them).
# Needs KINTRACE_BUILD_DIR (the CMake build folder whose engine libraries the package links).
# Usage: install-package.sh R SOURCEDIR STAGINGDIR LIBRARY
set -eu
R=$1 source=$2 staging=$3 library=$4
rm -rf "$staging"
mkdir -p "$staging" "$library"
cp -R "$source" "$staging/kintrace"

install_package() {
  if ! "$R" CMD INSTALL --no-multiarch --library="$library" "$staging/kintrace" \
      > "$staging/install.log" 2>&1; then
    cat "$staging/install.log" >&2
    exit 1
  fi
}

install_package
if ! "$R" --vanilla --slave -e 'ok <- requireNamespace("knitr", quietly = TRUE) &&
    requireNamespace("rmarkdown", quietly = TRUE) && rmarkdown::pandoc_available()
    quit(status = if (ok) 0 else 1)' > /dev/null 2>&1; then
  echo "install-package: knitr, rmarkdown or pandoc missing; the vignette is not built" >&2
  exit 0
fi
if ! R_LIBS="$library" "$R" --vanilla --slave -e 'tools::buildVignettes(dir = commandArgs(TRUE)[1],
    lib.loc = commandArgs(TRUE)[2], quiet = TRUE, tangle = TRUE)' \
    --args "$staging/kintrace" "$library" > "$staging/vignette.log" 2>&1; then
  cat "$staging/vignette.log" >&2
  exit 1
fi
mkdir -p "$staging/kintrace/inst/doc"
cp "$staging/kintrace/vignettes/kintrace.Rmd" "$staging/kintrace/vignettes/kintrace.html" \
   "$staging/kintrace/vignettes/kintrace.R" "$staging/kintrace/inst/doc/"
install_package
