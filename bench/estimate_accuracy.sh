#!/usr/bin/env bash
# How close `kintrace-cli infer --estimate` comes to the real cost of a joint pass. For each data
# file: the estimate of one pass, then a real run whose progress lines are stamped as they arrive;
# the actual pass is the time from "co-expression scored" to the end of the first iteration. The run
# is stopped there (the rest of it would not change the figure). Prints one Markdown table.
#
# Usage: bench/estimate_accuracy.sh CLI WORK_DIR THREADS [DATAFILE...]
#   Without data files, generated files of 50, 100 and 250 genes (5 time courses each) are made in
#   WORK_DIR with kintrace_generate_data_file (found beside CLI's build, in bench/).
set -euo pipefail

[ $# -ge 3 ] || { sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
cli=$(realpath "$1")
work=$(realpath -m "$2")
threads=$3
shift 3
mkdir -p "$work"
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  generator=$(dirname "$cli")/../bench/kintrace_generate_data_file
  for genes in 50 100 250; do
    "$generator" "$genes" 5 "$work/generated_$genes.dat"
    files+=("$work/generated_$genes.dat")
  done
fi

echo "| data file | programmes | estimated pass (s) | actual first pass (s) | estimate / actual | estimated memory (MB) |"
echo "|---|---:|---:|---:|---:|---:|"
for file in "${files[@]}"; do
  estimate=$("$cli" infer "$file" --estimate --threads "$threads")
  pass=$(sed -n 's/^One joint pass: about \([0-9.e+-]*\) s (\([0-9]*\) programmes.*/\1 \2/p' <<<"$estimate")
  memory=$(sed -n 's/^Memory: about \([0-9.]*\) MB.*/\1/p' <<<"$estimate")
  run_dir="$work/run_$(basename "$file" .dat)"
  rm -rf "$run_dir"
  mkdir -p "$run_dir"
  fifo="$run_dir/progress.fifo"
  mkfifo "$fifo"
  "$cli" infer "$file" --threads "$threads" --output-dir "$run_dir" 2>"$fifo" >/dev/null &
  runner=$!
  # Each progress line is stamped when it arrives; the run is ended after its first iteration.
  while IFS= read -r line; do
    now=$(date +%s.%N)
    case $line in
      "co-expression scored"*) echo "coexpression $now" ;;
      "iteration 1 of"*) echo "first $now"; kill "$runner" 2>/dev/null || true; break ;;
    esac
  done <"$fifo" >"$run_dir/stamps.txt"
  wait "$runner" 2>/dev/null || true
  rm -f "$fifo"
  coexpression=$(awk '$1 == "coexpression" {print $2}' "$run_dir/stamps.txt")
  first=$(awk '$1 == "first" {print $2}' "$run_dir/stamps.txt")
  read -r estimated programmes <<<"$pass"
  actual=$(awk -v a="$coexpression" -v b="$first" 'BEGIN {printf "%.3f", b - a}')
  ratio=$(awk -v e="$estimated" -v a="$actual" 'BEGIN {printf "%.2f", (a > 0 ? e / a : 0)}')
  echo "| $(basename "$file") | $programmes | $estimated | $actual | $ratio | $memory |"
done
