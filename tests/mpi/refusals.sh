#!/usr/bin/env bash
# Command lines kintrace-mpi must refuse with the bad-input status 2 and nothing written: a data
# file that is one of the files the run would write over, and an MPMD job in which one rank is
# given --help or --version while the others are given a run.
# Usage: refusals.sh MPIEXEC KINTRACE_MPI KINTRACE_CLI DATAFILE
set -euo pipefail
source "$(dirname "$0")/mpi_test_setup.sh"

# The data file is the output folder's GRN.dat.
mkdir "$work/out"
cp "$data" "$work/out/GRN.dat"
status=0
"$mpiexec" "${mpi_flags[@]}" -n 2 "$mpi_program" infer "$work/out/GRN.dat" \
    --output-dir "$work/out" --quiet --threads 1 > "$work/own.out" 2> "$work/own.err" || status=$?
[ "$status" -eq 2 ] || fail "a data file at a result name ended with status $status, not 2"
grep -q "cannot run on the data file $work/out/GRN.dat: it is $work/out/GRN.dat" "$work/own.err" ||
  { fail "no message naming the data file"; cat "$work/own.err"; }
[ "$(ls -A "$work/out")" = "GRN.dat" ] || fail "the folder holds $(ls -A "$work/out" | tr '\n' ' ')"
cmp -s "$data" "$work/out/GRN.dat" || fail "the data file was changed"

# Rank 1 of an MPMD job is given --help or --version, rank 0 a run.
for flag in --help --version; do
  rm -rf "$work/run" && mkdir "$work/run"
  status=0
  "$mpiexec" "${mpi_flags[@]}" -n 1 "$mpi_program" infer "$data" --output-dir "$work/run" \
      --quiet --threads 1 : -n 1 "$mpi_program" "$flag" \
      > "$work/mpmd.out" 2> "$work/mpmd.err" || status=$?
  [ "$status" -eq 2 ] || fail "$flag on rank 1 ended the job with status $status, not 2"
  grep -q "rank 1 was given --help or --version while other ranks were given a run" \
      "$work/mpmd.err" || { fail "no message for $flag on rank 1"; cat "$work/mpmd.err"; }
  [ -z "$(ls -A "$work/run")" ] || fail "$flag on rank 1 left $(ls -A "$work/run" | tr '\n' ' ')"
done
# --version on every rank is a plain end.
status=0
"$mpiexec" "${mpi_flags[@]}" -n 2 "$mpi_program" --version > "$work/version.out" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "--version on every rank ended with status $status"

[ "$failures" -eq 0 ] && echo "refused command lines end with status 2 and write nothing"
exit "$failures"
