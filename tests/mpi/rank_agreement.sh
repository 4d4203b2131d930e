#!/usr/bin/env bash
# Ranks that cannot run together end together: a bad option on rank 1 only, or ranks given
# different parameters, end every rank with status 2 within seconds (instead of rank 0 waiting for
# ever), and a rank that stops answering mid-run (SIGSTOP), rank 0 included, ends the job after
# --rank-timeout with a message naming it, in the joint passes and while the co-expression pairs of
# PAIRS_DATAFILE (a file with enough pairs for every rank to score some) are scored. The earlier
# results stay byte for byte in every case. A report on a full device fails the job.
# Usage: rank_agreement.sh MPIEXEC KINTRACE_MPI KINTRACE_CLI DATAFILE PAIRS_DATAFILE
set -euo pipefail
source "$(dirname "$0")/mpi_test_setup.sh"
pairs_data=$5
keep_earlier_results

run=(infer "$data" --output-dir "$work/out" --quiet --threads 1)

# name | expected status | longest seconds | part of stderr | mpirun's command after its flags
check() {
  local name=$1 expected=$2 longest=$3 words=$4
  shift 4
  local status=0 started=$SECONDS
  timeout 120 "$mpiexec" "${mpi_flags[@]}" "$@" > "$work/$name.stdout" 2> "$work/$name.stderr" ||
      status=$?
  local took=$((SECONDS - started))
  [ "$status" -eq "$expected" ] || fail "$name: status $status, not $expected"
  [ "$took" -le "$longest" ] || fail "$name: took $took s, more than $longest"
  grep -qF -- "$words" "$work/$name.stderr" || { fail "$name: no \"$words\""; cat "$work/$name.stderr"; }
  for file in "${result_files[@]}"; do
    cmp -s "$work/before/$file" "$work/out/$file" || fail "$name: $file changed"
  done
}

check bad_option_on_rank_1 2 30 "rank 1 refused its command line" \
    -n 1 "$mpi_program" "${run[@]}" : -n 1 "$mpi_program" "${run[@]}" --no-such-option
check nan_on_rank_2 2 30 "rank 2 refused its command line" \
    -n 2 "$mpi_program" "${run[@]}" : -n 1 "$mpi_program" "${run[@]}" --lambda nan
check different_lambda 2 30 "different infer options" \
    -n 1 "$mpi_program" "${run[@]}" --lambda 0.1 : -n 1 "$mpi_program" "${run[@]}" --lambda 0.2
check different_flags 2 30 "different infer options" \
    -n 1 "$mpi_program" "${run[@]}" --estimate : -n 1 "$mpi_program" "${run[@]}"
check stopped_rank 1 60 "rank 2 has not answered for 3 seconds" \
    -n 3 "$mpi_program" "${run[@]}" --rank-timeout 3 --fail-rank-after-first-grant 2 --fail-by-stop
check stopped_rank_scoring_pairs 1 60 \
    "rank 2 has not answered for 3 seconds (--rank-timeout) while the co-expression pairs" \
    -n 3 "$mpi_program" infer "$pairs_data" --output-dir "$work/out" --quiet --threads 1 \
    --rank-timeout 3 --fail-rank-after-first-grant 2 --fail-by-stop
# Rank 0 stopping after its first pass: the other rank gives up waiting for its next command after
# twice the timeout (rank 0 speaks first when a serving rank stops, as in stopped_rank).
check stopped_rank_0 1 60 "rank 1 waited 6 seconds (twice --rank-timeout) for rank 0's next command" \
    -n 2 "$mpi_program" "${run[@]}" --rank-timeout 3 --fail-rank-after-first-grant 0 --fail-by-stop
# An estimate is rank 0's alone: the other ranks end at once and the job ends with status 0.
status=0
timeout 120 "$mpiexec" "${mpi_flags[@]}" -n 2 "$mpi_program" "${run[@]}" --estimate \
    > "$work/estimate.stdout" 2> "$work/estimate.stderr" || status=$?
[ "$status" -eq 0 ] || { fail "--estimate on 2 ranks: status $status"; cat "$work/estimate.stderr"; }
grep -qF "Nothing was written." "$work/estimate.stdout" || fail "--estimate on 2 ranks: no estimate"
# A report that cannot be written fails the job (rank 0 writes it; the file results are in place).
# mpirun forwards each rank's stdout through a pipe of its own, so each rank's stdout is put on the
# full device inside the rank.
status=0
timeout 120 "$mpiexec" "${mpi_flags[@]}" -n 2 bash -c '"$0" "$@" > /dev/full' "$mpi_program" \
    "${run[@]}" 2> "$work/full.stderr" || status=$?
[ "$status" -eq 1 ] || fail "stdout on /dev/full: status $status, not 1"
grep -qF "kintrace-mpi: standard output could not be written" "$work/full.stderr" ||
    { fail "stdout on /dev/full: no message"; cat "$work/full.stderr"; }
[ "$failures" -eq 0 ] && echo "ranks that cannot run together end together, the results kept"
exit "$failures"
