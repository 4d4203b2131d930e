# Sourced by the MPI test scripts, whose first four arguments are MPIEXEC KINTRACE_MPI
# KINTRACE_CLI DATAFILE: names them, makes a scratch folder ($work, removed on exit), and says how
# mpirun is started in CI and in containers and which files a run writes.
mpiexec=$1 mpi_program=$2 cli_program=$3 data=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# --oversubscribe: more ranks than cores (CI has two). --allow-run-as-root: CI runs as root.
# vader without single-copy: the shared-memory transport without the cross-process reads that
# containers often forbid.
mpi_flags=(--oversubscribe --allow-run-as-root --mca btl self,vader
           --mca btl_vader_single_copy_mechanism none)
result_files=(Kentrace.log CC.dat GRN.dat GRN.dot GRN.tsv GRN.deviation.tsv)
# Each failed check is said and counted; the script's status is the count.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Runs kintrace-cli on $data (with the given infer options) into $work/out and keeps a copy of its
# result files in $work/before, for the cases that must leave them as they were.
keep_earlier_results() {
  mkdir "$work/out" "$work/before"
  "$cli_program" infer "$data" --output-dir "$work/out" --quiet "$@" > /dev/null
  for file in "${result_files[@]}"; do cp "$work/out/$file" "$work/before/$file"; done
}
