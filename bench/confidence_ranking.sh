#!/usr/bin/env bash
# Ranking links by |weight| against ranking them by confidence (|weight| / deviation): runs
# kintrace-cli infer with default parameters on the ten DREAM4 10-gene data files
# (DREAM4_size10_{1..5}.dat and .p1.dat), scores each network against its gold standard with
# `evaluate --rank-by weight` and `--rank-by confidence`, and prints one Markdown table with a
# line per file and the means over the ten.
#
# Usage: bench/confidence_ranking.sh BUILD_DIR [DATA_DIR]
#   DATA_DIR: folder of the data files (default: <project>/../shared/data). The runs' outputs go to
#   a temporary folder, removed at the end.
set -euo pipefail

[ $# -ge 1 ] || { sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
build_dir=$1
data_dir=${2:-"$(cd "$(dirname "$0")/.." && pwd)/../shared/data"}
cli="$build_dir/cli/kintrace-cli"
[ -x "$cli" ] || { echo "no kintrace-cli in $build_dir/cli: build it first" >&2; exit 2; }
work_dir=$(mktemp -d "${TMPDIR:-/tmp}/kintrace-confidence.XXXXXX")
trap 'rm -rf "$work_dir"' EXIT

# The value of one "name<TAB>value" line of evaluate's output.
figure() { awk -F'\t' -v key="$2" '$1 == key {print $2}' "$1"; }

rows=""
for network in 1 2 3 4 5; do
  for variant in "" .p1; do
    name="DREAM4_size10_$network$variant"
    run_dir="$work_dir/$name"
    mkdir -p "$run_dir"
    "$cli" infer "$data_dir/$name.dat" --output-dir "$run_dir" --quiet > "$run_dir/infer.out"
    line="$name"
    for rank_by in weight confidence; do
      "$cli" evaluate "$run_dir/GRN.dat" "$data_dir/DREAM4_size10_$network.gold.tsv" \
        --rank-by "$rank_by" > "$run_dir/evaluate.$rank_by.out"
      line="$line $(figure "$run_dir/evaluate.$rank_by.out" AUROC)"
      line="$line $(figure "$run_dir/evaluate.$rank_by.out" AUPR)"
    done
    rows="$rows$line"$'\n'
  done
done

printf '%s' "$rows" | awk '
  BEGIN {
    print "| data file | AUROC by weight | AUPR by weight | AUROC by confidence | AUPR by confidence |"
    print "|---|---:|---:|---:|---:|"
  }
  {
    printf "| %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, $5
    for (c = 2; c <= 5; ++c) sum[c] += $c
  }
  END {
    printf "| mean of %d | %.3f | %.3f | %.3f | %.3f |\n", NR, sum[2] / NR, sum[3] / NR,
           sum[4] / NR, sum[5] / NR
  }'
