#!/usr/bin/env bash
# The leave-one-out runs of --stability are spread over the ranks like the main run: on two ranks
# with --verbose, the report has lines of STAGE (pass: the joint passes; co-expression: the pairs
# of the mutual information) for the main run and for each of the K leave-one-out runs ("run 2"
# .. "run K+1"), and in each run the other rank solved programmes or scored pairs.
# Usage: stability_across_ranks.sh MPIEXEC KINTRACE_MPI KINTRACE_CLI DATAFILE COURSES STAGE
set -euo pipefail
source "$(dirname "$0")/mpi_test_setup.sh"
courses=$5 stage=$6
mkdir "$work/out"
"$mpiexec" "${mpi_flags[@]}" -n 2 "$mpi_program" infer "$data" --output-dir "$work/out" --quiet \
    --threads 1 --stability --verbose > /dev/null 2> "$work/report"
[ -f "$work/out/GRN.stability.tsv" ] || { echo "FAIL: no GRN.stability.tsv"; exit 1; }

# Programmes solved or pairs scored by rank 1, per run (1 is the main run, whose lines carry no
# run number).
declare -A solved
shape='^(run ([0-9]+), )?(pass [0-9]+|co-expression):.* ([0-9]+) (solved|scored)'
shape+=' by the other ranks'
while IFS= read -r line; do
  [[ "$line" =~ $shape ]] || continue
  [[ "${BASH_REMATCH[3]}" == "$stage"* ]] || continue
  run=${BASH_REMATCH[2]:-1}
  solved[$run]=$(( ${solved[$run]:-0} + BASH_REMATCH[4] ))
done < "$work/report"

failures=0
for run in $(seq 1 $((courses + 1))); do
  if [ "${solved[$run]:-0}" -le 0 ]; then
    echo "FAIL: run $run: rank 1 had no share of the $stage stage (${solved[$run]:-none reported})"
    failures=$((failures + 1))
  fi
done
[ -z "${solved[$((courses + 2))]:-}" ] || { echo "FAIL: more runs than 1 + $courses"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] &&
    echo "the $stage stage of the main run and the $courses leave-one-out runs each used both ranks"
[ "$failures" -eq 0 ] || cat "$work/report"
exit "$failures"
