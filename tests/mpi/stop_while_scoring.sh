#!/usr/bin/env bash
# SIGTERM to mpirun while the co-expression pairs of a large file are scored on three ranks ends
# every rank within seconds, with a failure status, and the earlier results stay byte for byte.
# Usage: stop_while_scoring.sh MPIEXEC KINTRACE_MPI KINTRACE_CLI DATAFILE LARGE_DATAFILE
set -euo pipefail
source "$(dirname "$0")/mpi_test_setup.sh"
large=$5
keep_earlier_results

"$mpiexec" "${mpi_flags[@]}" -n 3 "$mpi_program" infer "$large" --output-dir "$work/out" \
    --threads 1 > "$work/run.stdout" 2> "$work/run.stderr" &
job=$!
# Rank 0 reports the stage as it begins; a second later every rank is scoring pairs.
for _ in $(seq 600); do
  grep -q "co-expression scores: " "$work/run.stderr" && break
  kill -0 "$job" 2> /dev/null || break
  sleep 0.1
done
grep -q "co-expression scores: " "$work/run.stderr" ||
    { fail "the run never began its co-expression stage"; cat "$work/run.stderr"; }
sleep 1
grep -q "co-expression scores done" "$work/run.stderr" &&
    fail "the co-expression stage ended before the signal (the file is too small for the test)"
signalled=$SECONDS
kill -TERM "$job" 2> /dev/null || fail "the run had ended before the signal"
status=0
wait "$job" || status=$?
took=$((SECONDS - signalled))
[ "$status" -ne 0 ] || fail "SIGTERM while scoring pairs: status 0"
[ "$took" -le 10 ] || fail "SIGTERM while scoring pairs: the job took $took s to end"
if pgrep -f -- "--output-dir $work/out" > /dev/null; then
  fail "a rank still runs after the job ended"
fi
for file in "${result_files[@]}"; do
  cmp -s "$work/before/$file" "$work/out/$file" || fail "$file changed"
done
[ "$failures" -eq 0 ] &&
    echo "SIGTERM while the ranks score pairs ends them all and keeps the results"
exit "$failures"
