#!/usr/bin/env bash
# Usage: debian_package_test.sh BUILD_DIR SOURCE_DIR WORK_DIR VERSION WITH_APP PACKAGES_FILE
#
# Packages the build folder as it is (cpack, DEB), checks each package's name, fields and contents
# (check_packages.py), has lintian report no error or warning and no missing hardening on any of
# them, extracts kintrace and runs the extracted kintrace-cli on the extracted example: its result
# files must equal, byte for byte, those of the build tree's kintrace-cli on the source tree's
# example (all but the run record, which holds the times and the data file's path).
set -euo pipefail
build=$1 source=$2 work=$3 version=$4 with_app=$5 packages_file=$6
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work"
mkdir -p "$work"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"
  exit 1
}
python3 "$here/check_packages.py" "$work/cpack" "$version" "$here/installed_files.txt" "$source" \
  "$with_app" "$packages_file"

# Errors and warnings fail lintian; the hardening tags are only informational, so they are looked
# for among all the tags it shows.
debs=("$work"/cpack/*.deb)
if ! lintian --fail-on error,warning --display-info "${debs[@]}" >"$work/lintian.log" 2>&1; then
  cat "$work/lintian.log"
  echo "lintian found errors or warnings"
  exit 1
fi
if grep -E '^[EWI]: .*hardening-' "$work/lintian.log"; then
  echo "lintian found programs built without hardening"
  exit 1
fi
echo "lintian: no error, no warning, no missing hardening in ${debs[*]##*/}"

dpkg-deb -x "$work/cpack/kintrace_${version}_$(dpkg --print-architecture).deb" "$work/root"
cli=$work/root/usr/bin/kintrace-cli
shown=$("$cli" --version | head -n 1)
if [ "$shown" != "kintrace-cli $version" ]; then
  echo "the extracted kintrace-cli --version printed '$shown'"
  exit 1
fi

mkdir "$work/from-package" "$work/from-build"
"$cli" infer --quiet --output-dir "$work/from-package" \
  "$work/root/usr/share/doc/kintrace/examples/two_time_courses.dat"
"$build/cli/kintrace-cli" infer --quiet --output-dir "$work/from-build" \
  "$source/examples/two_time_courses.dat"
status=0
for file in Kentrace.log CC.dat GRN.dat GRN.dot GRN.tsv GRN.deviation.tsv GRN.timecourses.tsv; do
  if ! cmp "$work/from-package/$file" "$work/from-build/$file"; then
    status=1
  fi
done
[ $status -eq 0 ] && echo "the extracted program's result files equal the build tree's"
exit $status
