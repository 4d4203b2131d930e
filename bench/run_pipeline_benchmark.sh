#!/usr/bin/env bash
# Runs the whole pipeline (kintrace-cli infer, then evaluate) on every data file at the top level
# of the shared data folder with default parameters, and writes one Markdown table: network, genes,
# time courses, run time, AUROC and AUPR against the network's gold standard where there is one.
#
# Usage: bench/run_pipeline_benchmark.sh BUILD_DIR [options]
#   --data DIR       folder of the *.dat files (default: <project>/../shared/data)
#   --work DIR       folder for the runs' outputs (default: a new temporary folder)
#   --output FILE    the Markdown table (default: WORK/pipeline_benchmark.md); also printed
#   --only PATTERN   only data files whose name matches this shell pattern (e.g. 'DREAM4_size10_*')
#   --timeout SECS   stop a run after this many seconds (default: 3600)
#
# The gold standard of NAME.dat, NAME.p1.dat and NAME.all.p1.dat is NAME.gold.tsv. Run time is the
# wall-clock time of `kintrace-cli infer` alone (all cores, the program's default).
set -euo pipefail

usage() { sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }

[ $# -ge 1 ] || usage
build_dir=$1
shift
project_dir=$(cd "$(dirname "$0")/.." && pwd)
data_dir="$project_dir/../shared/data"
work_dir=""
output=""
only="*"
timeout_seconds=3600
while [ $# -gt 0 ]; do
  case $1 in
    --data) data_dir=$2; shift 2 ;;
    --work) work_dir=$2; shift 2 ;;
    --output) output=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --timeout) timeout_seconds=$2; shift 2 ;;
    *) usage ;;
  esac
done

cli="$build_dir/cli/kintrace-cli"
[ -x "$cli" ] || { echo "no kintrace-cli in $build_dir/cli: build it first" >&2; exit 2; }
[ -d "$data_dir" ] || { echo "no data folder $data_dir" >&2; exit 2; }
[ -n "$work_dir" ] || work_dir=$(mktemp -d "${TMPDIR:-/tmp}/kintrace-pipeline.XXXXXX")
mkdir -p "$work_dir"
[ -n "$output" ] || output="$work_dir/pipeline_benchmark.md"

# The first token of line $2 of file $1 (the header counts sit on fixed lines of a data file).
header_count() { sed -n "${2}p" "$1" | awk '{print $1}'; }

# The value of one "name<TAB>value" line of evaluate's output.
figure() { awk -F'\t' -v key="$2" '$1 == key {print $2}' "$1"; }

{
  echo "| network | genes | time courses | run time (s) | AUROC | AUPR | notes |"
  echo "|---|---:|---:|---:|---:|---:|---|"
} > "$output"

shopt -s nullglob
for data_file in "$data_dir"/*.dat; do
  file_name=$(basename "$data_file")
  # shellcheck disable=SC2254
  case $file_name in $only) ;; *) continue ;; esac
  name=${file_name%.dat}
  network=${name%.all.p1}
  network=${network%.p1}
  gold="$data_dir/$network.gold.tsv"
  genes=$(header_count "$data_file" 4)
  courses=$(header_count "$data_file" 2)
  run_dir="$work_dir/$name"
  mkdir -p "$run_dir"
  echo "running $file_name ..." >&2

  run_time="-"
  auroc="-"
  aupr="-"
  notes=""
  start=$(date +%s.%N)
  set +e
  timeout "$timeout_seconds" "$cli" infer "$data_file" --output-dir "$run_dir" --quiet \
    > "$run_dir/infer.out" 2> "$run_dir/infer.err"
  status=$?
  set -e
  end=$(date +%s.%N)
  if [ $status -eq 124 ]; then
    notes="stopped after ${timeout_seconds} s"
  elif [ $status -ne 0 ]; then
    notes="infer failed (exit $status): $(head -n 1 "$run_dir/infer.err")"
  else
    run_time=$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.2f", b - a}')
    warnings=$(grep -c '^warning' "$run_dir/infer.err" || true)
    [ "$warnings" -eq 0 ] || notes="$warnings warning(s) from infer"
    if [ -f "$gold" ]; then
      # Fields of asterisks (weights too large for GRN.dat) are read as no link and counted.
      set +e
      "$cli" evaluate "$run_dir/GRN.dat" "$gold" --unreadable zero \
        --curves "$run_dir/curve" > "$run_dir/evaluate.out" 2> "$run_dir/evaluate.err"
      status=$?
      set -e
      if [ $status -eq 0 ]; then
        auroc=$(figure "$run_dir/evaluate.out" AUROC)
        aupr=$(figure "$run_dir/evaluate.out" AUPR)
        unreadable=$(grep -c 'no usable value' "$run_dir/evaluate.err" || true)
        [ "$unreadable" -eq 0 ] || notes="${notes:+$notes; }$unreadable GRN.dat field(s) unreadable, scored as 0"
      else
        notes="${notes:+$notes; }evaluate failed: $(head -n 1 "$run_dir/evaluate.err")"
      fi
    else
      notes="${notes:+$notes; }no gold standard"
    fi
  fi
  echo "| $name | $genes | $courses | $run_time | $auroc | $aupr | $notes |" >> "$output"
done

cat "$output"
echo "table written to $output; run outputs in $work_dir" >&2
