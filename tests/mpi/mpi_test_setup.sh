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
