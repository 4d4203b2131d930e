#!/usr/bin/env bash
# The cost of whole runs at thousands of genes: for each N and thread count, one run on a generated
# file (random sparse stable dynamics, K = 5 courses of 21 points; made once in WORK), pinned to
# the first THREADS processors, with every stage's wall time (run.json), passes, peak resident
# memory (/usr/bin/time -v) and, before it, the run's own --estimate against what the run then
# took. Prints one Markdown table (also written to WORK/scale_costs.md).
#
# Usage: bench/scale_costs.sh BUILD_DIR WORK [options] [-- INFER_OPTIONS...]
#   --sizes "250 500 ..."  variables N (default: 250 500 1000 2000 5000)
#   --threads "1 2"        thread counts (default: 1 2); the run is pinned to CPUs 0..THREADS-1
#   --stages-only          run kintrace_bench_stages instead of kintrace-cli infer: every stage but
#                          the row programmes (each programme leaves its row as it is), for sizes
#                          where the programmes of the solver in use would take hours
#   --timeout SECS         stop a run after this long (default: 7200)
# INFER_OPTIONS go to kintrace-cli infer (e.g. --solver row-space).
set -euo pipefail

usage() { sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
[ $# -ge 2 ] || usage
build=$(realpath "$1")
work=$2
shift 2
sizes="250 500 1000 2000 5000"
thread_counts="1 2"
stages_only=0
timeout_seconds=7200
infer_options=()
while [ $# -gt 0 ]; do
  case $1 in
    --sizes) sizes=$2; shift 2 ;;
    --threads) thread_counts=$2; shift 2 ;;
    --stages-only) stages_only=1; shift ;;
    --timeout) timeout_seconds=$2; shift 2 ;;
    --) shift; infer_options=("$@"); break ;;
    *) usage ;;
  esac
done
cli=$build/cli/kintrace-cli
stages=$build/bench/kintrace_bench_stages
generator=$build/bench/kintrace_generate_data_file
for tool in "$cli" "$generator"; do
  [ -x "$tool" ] || { echo "no $tool: build first" >&2; exit 2; }
done
[ "$stages_only" -eq 0 ] || [ -x "$stages" ] || { echo "no $stages: build first" >&2; exit 2; }
case $(realpath -m "$work") in
  "$(realpath "$(dirname "$0")/..")"*) echo "WORK must lie outside the checkout" >&2; exit 2 ;;
esac
mkdir -p "$work"
work=$(realpath "$work")
table=$work/scale_costs.md

# A field of run.json's stage_seconds, or "-".
stage() { python3 -c "import json,sys; print('%.1f' % json.load(open(sys.argv[1]))['stage_seconds'].get(sys.argv[2], float('nan')))" "$1" "$2" 2>/dev/null || echo "-"; }
passes() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['iterations'])" "$1" 2>/dev/null || echo "-"; }
# "Elapsed (wall clock) time (h:mm:ss or m:ss): 1:02.5" as seconds.
wall() { awk -F': ' '/Elapsed .wall clock./ {n = split($2, p, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + p[i]; printf "%.1f", s}' "$1"; }
peak_mb() { awk '/Maximum resident set size/ {printf "%.0f", $NF / 1024}' "$1"; }

{
  echo "| N | mode | threads | passes | datasets (s) | co-expression (s) | joint (s) | results (s) | whole run (s) | peak (MB) | estimate: pass (s) / memory | estimate / actual: time, memory |"
  echo "|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---|---|"
} > "$table"
for n in $sizes; do
  data=$work/gen_N${n}_K5.dat
  [ -f "$data" ] || "$generator" $((n - 1)) 5 "$data" 21
  for threads in $thread_counts; do
    cpus=0-$((threads - 1))
    run=$work/run_N${n}_t${threads}
    rm -rf "$run"
    mkdir -p "$run"
    estimate_pass="-"
    estimate_memory="-"
    estimate_before="-"
    mode="infer ${infer_options[*]}"
    if [ "$stages_only" -eq 1 ]; then
      mode="no programmes"
      set +e
      /usr/bin/time -v -o "$run/time.txt" timeout "$timeout_seconds" taskset -c "$cpus" \
        "$stages" "$data" "$run" "$threads" 2> "$run/stderr.txt"
      status=$?
      set -e
    else
      # The estimate: the stages before the joint one, one pass and the memory.
      (cd "$run" && taskset -c "$cpus" "$cli" infer "$data" --estimate --threads "$threads" \
        "${infer_options[@]}" > estimate.txt 2>&1) || true
      estimate_before=$(awk -F': ' '/^Reading, decomposition and co-expression/ {print $2+0}' "$run/estimate.txt")
      estimate_pass=$(awk -F'about ' '/^One joint pass/ {print $2+0}' "$run/estimate.txt")
      estimate_memory=$(awk -F'about ' '/^Memory/ {print substr($2, 1, index($2, " (") - 1)}' "$run/estimate.txt")
      set +e
      /usr/bin/time -v -o "$run/time.txt" timeout "$timeout_seconds" taskset -c "$cpus" \
        "$cli" infer "$data" --threads "$threads" --output-dir "$run" --quiet \
        "${infer_options[@]}" > "$run/stdout.txt" 2> "$run/stderr.txt"
      status=$?
      set -e
    fi
    record=$run/run.json
    if [ "$status" -ne 0 ]; then
      echo "| $n | $mode | $threads | stopped (status $status) | | | | | $(wall "$run/time.txt") | $(peak_mb "$run/time.txt") | | |" >> "$table"
      continue
    fi
    p=$(passes "$record")
    whole=$(wall "$run/time.txt")
    peak=$(peak_mb "$run/time.txt")
    ratio="-"
    if [ "$estimate_pass" != "-" ] && [ -n "$estimate_pass" ]; then
      ratio=$(python3 -c "
import re, sys
before, per_pass, passes, whole, memory, peak = sys.argv[1:]
estimated = float(before) + float(per_pass) * int(passes)
m = re.match(r'([0-9.]+) (KB|MB|GB)', memory)
scale = {'KB': 1 / 1024, 'MB': 1, 'GB': 1024}
memory_ratio = float(m.group(1)) * scale[m.group(2)] / float(peak) if m else float('nan')
print('%.2f, %.2f' % (estimated / float(whole), memory_ratio))" \
        "$estimate_before" "$estimate_pass" "$p" "$whole" "$estimate_memory" "$peak" 2>/dev/null || echo "-")
    fi
    echo "| $n | $mode | $threads | $p | $(stage "$record" datasets) | $(stage "$record" coexpression) | $(stage "$record" joint) | $(stage "$record" results) | $whole | $peak | $estimate_pass / $estimate_memory | $ratio |" >> "$table"
  done
done
cat "$table"
