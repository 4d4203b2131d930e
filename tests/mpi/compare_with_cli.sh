#!/usr/bin/env bash
# Runs kintrace-cli infer once and kintrace-mpi infer on 1, 2 and 3 ranks (one thread each, and
# two threads on 2 ranks) on the same data file and options, and fails unless every output file
# of each run is byte for byte that of kintrace-cli.
# Usage: compare_with_cli.sh MPIEXEC KINTRACE_MPI KINTRACE_CLI DATAFILE [infer options...]
set -euo pipefail
source "$(dirname "$0")/mpi_test_setup.sh"
shift 4
mkdir "$work/cli"
"$cli_program" infer "$data" --output-dir "$work/cli" --quiet "$@" > /dev/null

failures=0
for layout in "1 1" "2 1" "3 1" "2 2"; do
  read -r ranks threads <<< "$layout"
  out="$work/mpi_${ranks}_$threads"
  mkdir "$out"
  if ! "$mpiexec" "${mpi_flags[@]}" -n "$ranks" "$mpi_program" infer "$data" --output-dir "$out" \
      --quiet --threads "$threads" "$@" > "$out.stdout" 2> "$out.stderr"; then
    echo "FAIL: $ranks ranks, $threads threads: kintrace-mpi failed"; cat "$out.stderr"
    failures=$((failures + 1))
    continue
  fi
  # The tables beside the network: support always, stability when the options ask for it.
  extra=()
  for file in GRN.timecourses.tsv GRN.stability.tsv; do
    [ -e "$work/cli/$file" ] && extra+=("$file")
  done
  for file in "${result_files[@]}" "${extra[@]}"; do
    if ! cmp "$work/cli/$file" "$out/$file"; then
      echo "FAIL: $ranks ranks, $threads threads: $file differs from kintrace-cli's"
      failures=$((failures + 1))
    fi
  done
done
[ "$failures" -eq 0 ] && echo "every output file identical for 1, 2 and 3 ranks"
exit "$failures"
