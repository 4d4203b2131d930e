#!/usr/bin/env bash
# The co-expression stage of kintrace-mpi on 1, 2, 4 ... ranks: one run per rank count on a
# generated file of GENES genes (K = 5 courses of 21 points, made once in WORK), every rank on
# THREADS threads, all of them pinned to CPUS, with the wall time of the co-expression stage and of
# the whole run (run.json), the --verbose line of the stage, and whether every result file is that
# of kintrace-cli on THREADS threads byte for byte.
#
# Usage: bench/mpi_coexpression.sh BUILD_DIR WORK [GENES [THREADS [CPUS [RANKS...]]]]
#   defaults: 999 genes, 2 threads, CPUs 0-7, ranks 1 2 4
set -euo pipefail
[ $# -ge 2 ] || { sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
build=$(realpath "$1")
work=$2
genes=${3:-999}
threads=${4:-2}
cpus=${5:-0-7}
shift $(($# < 5 ? $# : 5))
ranks_list=("$@")
[ ${#ranks_list[@]} -gt 0 ] || ranks_list=(1 2 4)
mkdir -p "$work"
data=$work/generated_$genes.dat
[ -f "$data" ] || "$build/bench/kintrace_generate_data_file" "$genes" 5 "$data" 21 > /dev/null
files=(Kentrace.log CC.dat GRN.dat GRN.dot GRN.tsv GRN.deviation.tsv GRN.timecourses.tsv)

stage_seconds() {  # run.json, stage
  python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["stage_seconds"][sys.argv[2]])' \
      "$1" "$2"
}

rm -rf "$work/cli" && mkdir "$work/cli"
taskset -c "$cpus" "$build/cli/kintrace-cli" infer "$data" --output-dir "$work/cli" --quiet \
    --threads "$threads" > /dev/null
echo "kintrace-cli, $threads threads: co-expression" \
    "$(stage_seconds "$work/cli/run.json" coexpression) s"
echo "| ranks | co-expression (s) | whole run (s) | files as kintrace-cli's |"
echo "|---:|---:|---:|---|"
for ranks in "${ranks_list[@]}"; do
  out=$work/ranks_$ranks
  rm -rf "$out" && mkdir "$out"
  started=$(date +%s.%N)
  taskset -c "$cpus" mpirun --allow-run-as-root --oversubscribe --bind-to none -n "$ranks" \
      "$build/mpi/kintrace-mpi" infer "$data" --output-dir "$out" --quiet --threads "$threads" \
      --verbose > /dev/null 2> "$out.report"
  whole=$(python3 -c "import sys; print(round(float(sys.argv[2]) - float(sys.argv[1]), 2))" \
      "$started" "$(date +%s.%N)")
  same=yes
  for file in "${files[@]}"; do cmp -s "$work/cli/$file" "$out/$file" || same="no ($file)"; done
  echo "| $ranks | $(stage_seconds "$out/run.json" coexpression) | $whole | $same |"
  grep "co-expression:" "$out.report" >&2 || true
done
