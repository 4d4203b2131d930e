#!/usr/bin/env bash
# A rank that dies in the first pass (after its first grant, or at the pass's end), by a crash
# (SIGABRT) and by SIGKILL: kintrace-mpi ends with a failure status (1 for the crash; SIGKILL cannot
# be caught, so mpirun's own status), and the results of the earlier run in the output folder stay
# byte for byte as they were.
# Usage: rank_death.sh MPIEXEC KINTRACE_MPI KINTRACE_CLI DATAFILE [infer options...]
set -euo pipefail
source "$(dirname "$0")/mpi_test_setup.sh"
shift 4
keep_earlier_results "$@"

failures=0
for death in abort kill; do
  extra=()
  [ "$death" = kill ] && extra=(--fail-by-kill)
  status=0
  "$mpiexec" "${mpi_flags[@]}" -n 3 "$mpi_program" infer "$data" --output-dir "$work/out" \
      --quiet --threads 1 --fail-rank-after-first-grant 2 "${extra[@]}" "$@" \
      > "$work/$death.stdout" 2> "$work/$death.stderr" || status=$?
  if [ "$death" = abort ] && [ "$status" -ne 1 ]; then
    echo "FAIL: a crashed rank ended the run with status $status, not 1"; failures=$((failures + 1))
  elif [ "$status" -eq 0 ]; then
    echo "FAIL: a killed rank ended the run with status 0"; failures=$((failures + 1))
  fi
  if [ "$death" = abort ] && ! grep -q "a rank stopped on signal" "$work/$death.stderr"; then
    echo "FAIL: no message for the crashed rank"; cat "$work/$death.stderr"
    failures=$((failures + 1))
  fi
  for file in "${result_files[@]}"; do
    if ! cmp "$work/before/$file" "$work/out/$file"; then
      echo "FAIL: $file changed after a run whose rank died ($death)"; failures=$((failures + 1))
    fi
  done
done
[ "$failures" -eq 0 ] && echo "a dying rank fails the run and leaves the earlier results in place"
exit "$failures"
