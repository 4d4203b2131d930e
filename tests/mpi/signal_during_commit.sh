#!/usr/bin/env bash
# SIGTERM sent to kintrace-mpi's rank 0 (a process with MPI's threads beside its own) while it
# writes its files ends the run with the earlier results in place; sent while it renames them into
# the folder, it waits until the last rename, so the folder holds the new run's files and never a
# mix. The signal comes from a wrapper of rename (rename_fault_shim.cpp) loaded into the ranks.
# Usage: signal_during_commit.sh MPIEXEC KINTRACE_MPI KINTRACE_CLI DATAFILE SHIM NEW_DATAFILE
set -euo pipefail
source "$(dirname "$0")/mpi_test_setup.sh"
shim=$5 new_data=$6
# The files that hold the same bytes in a kintrace-cli run of the same data (run.json names the
# program and the times).
compared=("${result_files[@]}" GRN.timecourses.tsv)
mkdir "$work/before" "$work/expected"
"$cli_program" infer "$data" --output-dir "$work/before" --quiet > /dev/null
"$cli_program" infer "$new_data" --output-dir "$work/expected" --quiet > /dev/null

# Runs kintrace-mpi on the new data into a fresh copy of the earlier results in $work/$1, with the
# rename log in $work/$1.log and SIGTERM before rename number $2 (none for 0); sets $status.
run_into() {
  rm -rf "${work:?}/$1" "$work/$1.log"
  cp -r "$work/before" "$work/$1"
  status=0
  timeout 120 "$mpiexec" "${mpi_flags[@]}" -n 2 env LD_PRELOAD="$shim" \
      ASAN_OPTIONS=verify_asan_link_order=0 KINTRACE_RENAME_LOG="$work/$1.log" \
      KINTRACE_RENAME_SIGNAL_AT="$2" "$mpi_program" infer "$new_data" --output-dir "$work/$1" \
      --quiet --threads 2 > "$work/$1.stdout" 2> "$work/$1.stderr" || status=$?
}

same_files() {  # folder, reference folder, case name
  for file in "${compared[@]}"; do
    cmp -s "$2/$file" "$1/$file" || fail "$3: $file is not that of $(basename "$2")"
  done
}

# Without a signal: where the commit's renames start (the first one into the folder itself).
run_into plain 0
[ "$status" -eq 0 ] || { fail "the run without a signal ended with status $status"; exit 1; }
same_files "$work/plain" "$work/expected" "no signal"
renames=$(wc -l < "$work/plain.log")
first_commit=$(awk -F'\t' -v folder="$work/plain/" \
    'index($2, folder) == 1 && index(substr($2, length(folder) + 1), "/") == 0 { print NR; exit }' \
    "$work/plain.log")
[ -n "$first_commit" ] && [ "$first_commit" -lt "$renames" ] ||
    { fail "no commit of several renames in the log"; cat "$work/plain.log"; exit 1; }

# While the files are written (the first rename, inside the run's private folder).
run_into writing 1
[ "$status" -ne 0 ] || fail "SIGTERM while writing: status 0"
same_files "$work/writing" "$work/before" "SIGTERM while writing"

# While the files are renamed into the folder (before the commit's second rename).
run_into committing $((first_commit + 1))
[ "$status" -ne 0 ] || fail "SIGTERM while committing: status 0"
[ "$(wc -l < "$work/committing.log")" -eq "$renames" ] ||
    fail "SIGTERM while committing: $(wc -l < "$work/committing.log") of $renames renames done"
same_files "$work/committing" "$work/expected" "SIGTERM while committing"

[ "$failures" -eq 0 ] &&
    echo "SIGTERM keeps the earlier files while writing and waits for the commit's last rename"
exit "$failures"
