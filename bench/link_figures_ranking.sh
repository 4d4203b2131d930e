#!/usr/bin/env bash
# Ranking links by |weight|, confidence, support across the time courses and leave-one-out
# stability: runs `kintrace-cli infer --all-links --stability` with default parameters on the
# DREAM4 data files of one size, scores each network against its gold standard with
# `evaluate --rank-by weight|confidence|support|stability`, and times a plain run against the run
# with --stability. Prints one Markdown table with a line per file and the means.
#
# Usage: bench/link_figures_ranking.sh BUILD_DIR SIZE THREADS [DATA_DIR]
#   SIZE: 10 or 100 (DREAM4_size<SIZE>_{1..5}.dat). DATA_DIR: folder of the data files (default:
#   <project>/../shared/data). The runs' outputs go to a temporary folder, removed at the end.
set -euo pipefail

[ $# -ge 3 ] || { sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
build_dir=$1
size=$2
threads=$3
data_dir=${4:-"$(cd "$(dirname "$0")/.." && pwd)/../shared/data"}
cli="$build_dir/cli/kintrace-cli"
[ -x "$cli" ] || { echo "no kintrace-cli in $build_dir/cli: build it first" >&2; exit 2; }
work_dir=$(mktemp -d "${TMPDIR:-/tmp}/kintrace-link-figures.XXXXXX")
trap 'rm -rf "$work_dir"' EXIT

figure() { awk -F'\t' -v key="$2" '$1 == key {print $2}' "$1"; }
seconds_of() { local start=$1 end; end=$(date +%s.%N); awk -v a="$start" -v b="$end" 'BEGIN {printf "%.2f", b - a}'; }

rows=""
for network in 1 2 3 4 5; do
  name="DREAM4_size${size}_$network"
  plain_dir="$work_dir/$name.plain"
  run_dir="$work_dir/$name"
  mkdir -p "$plain_dir" "$run_dir"
  start=$(date +%s.%N)
  "$cli" infer "$data_dir/$name.dat" --output-dir "$plain_dir" --threads "$threads" --quiet >/dev/null
  plain=$(seconds_of "$start")
  start=$(date +%s.%N)
  "$cli" infer "$data_dir/$name.dat" --output-dir "$run_dir" --threads "$threads" --quiet \
    --all-links --stability >/dev/null
  stability=$(seconds_of "$start")
  line="$name"
  for rank_by in weight confidence support stability; do
    "$cli" evaluate "$run_dir/GRN.dat" "$data_dir/$name.gold.tsv" --rank-by "$rank_by" \
      > "$run_dir/evaluate.$rank_by.out"
    line="$line $(figure "$run_dir/evaluate.$rank_by.out" AUROC) $(figure "$run_dir/evaluate.$rank_by.out" AUPR)"
  done
  rows="$rows$line $plain $stability"$'\n'
done

printf '%s' "$rows" | awk '
  BEGIN {
    print "| data file | AUROC weight | AUPR weight | AUROC confidence | AUPR confidence | AUROC support | AUPR support | AUROC stability | AUPR stability | plain run (s) | with --stability (s) |"
    print "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
  }
  {
    printf "| %s", $1
    for (c = 2; c <= 11; ++c) { printf " | %s", $c; sum[c] += $c }
    printf " |\n"
  }
  END {
    printf "| mean of %d", NR
    for (c = 2; c <= 9; ++c) printf " | %.3f", sum[c] / NR
    printf " | %.2f | %.2f |\n", sum[10] / NR, sum[11] / NR
  }'
