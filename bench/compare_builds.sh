#!/usr/bin/env bash
# Runs `kintrace-cli infer` single-threaded from two builds side by side, file by file (old, then
# new), and writes one Markdown table: CPU seconds (perf stat task-clock) and wall seconds of each
# build, their ratio, seconds to the end of the first iteration, and whether the result files (all
# of output/include/output/file_formats.h resultFileNames) are byte-identical.
#
# Usage: bench/compare_builds.sh OLD_CLI NEW_CLI WORK_DIR [options] DATAFILE...
#   --iterations K   stop each run once iteration K has been reported (the output files are then
#                    incomplete; only the run logs' common part is compared)
#   --threads T      threads for both builds (default 1)
#   --cpus LIST      run both builds on these processors only (taskset -c LIST); on a machine
#                    whose processors differ in speed, a single-threaded comparison is otherwise
#                    at the mercy of where the scheduler puts each run
#
# Each run happens in WORK_DIR/<data file name>/{old,new}; progress.txt there holds the program's
# progress lines, each prefixed with the seconds since the start.
set -euo pipefail

usage() { sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
[ $# -ge 4 ] || usage
old_cli=$(realpath "$1")
new_cli=$(realpath "$2")
work_dir=$(realpath -m "$3")
shift 3
iterations=0
threads=1
cpus=""
files=()
while [ $# -gt 0 ]; do
  case $1 in
    --iterations) iterations=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    *) files+=("$(realpath "$1")"); shift ;;
  esac
done
mkdir -p "$work_dir"
# shellcheck source=run_comparison.sh
source "$(dirname "$0")/run_comparison.sh"

# cli_pid ROOT CLI: the id of the process below ROOT that runs CLI (empty when none).
cli_pid() {
  local pid
  for pid in $(pgrep -P "$1"); do
    if [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$2" ]; then
      echo "$pid"
      return
    fi
    cli_pid "$pid" "$2"
  done
}

# run_one CLI DATAFILE FOLDER: runs one inference there; prints "cpu_seconds wall_seconds
# first_iteration_seconds".
run_one() {
  local cli=$1 data=$2 folder=$3
  rm -rf "$folder"
  mkdir -p "$folder"
  : > "$folder/raw_progress.txt"
  local start
  start=$(date +%s.%N)
  local pin=()
  [ -n "$cpus" ] && pin=(taskset -c "$cpus")
  (cd "$folder" && perf stat -x, -e task-clock -o perf.txt -- \
     "${pin[@]}" stdbuf -oL "$cli" infer "$data" --threads "$threads" >> raw_progress.txt 2>&1) &
  local runner=$!
  # Stamp each progress line with its arrival time; stop after the asked iteration.
  : > "$folder/progress.txt"
  local seen=0
  stamp_new_lines() {
    local lines now
    lines=$(wc -l < "$folder/raw_progress.txt")
    while [ "$seen" -lt "$lines" ]; do
      seen=$((seen + 1))
      now=$(date +%s.%N)
      printf '%.2f %s\n' "$(echo "$now - $start" | bc)" "$(sed -n "${seen}p" "$folder/raw_progress.txt")" \
        >> "$folder/progress.txt"
    done
  }
  while kill -0 "$runner" 2>/dev/null; do
    stamp_new_lines
    if [ "$iterations" -gt 0 ] && grep -q "^iteration $iterations of" "$folder/raw_progress.txt"; then
      local pid
      pid=$(cli_pid "$runner" "$cli")
      [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null || true
    fi
    sleep 0.2
  done
  wait "$runner" || true
  stamp_new_lines
  local end
  end=$(date +%s.%N)
  local cpu
  cpu=$(awk -F, '/task-clock/ {printf "%.2f", $1 / 1000}' "$folder/perf.txt")
  local first
  first=$(awk '/ iteration 1 of/ {print $1; exit}' "$folder/progress.txt")
  printf '%s %.2f %s\n' "${cpu:-?}" "$(echo "$end - $start" | bc)" "${first:-?}"
}

identical() {
  local old=$1 new=$2
  if [ "$iterations" -gt 0 ]; then
    local size
    if size=$(logs_agree "$old" "$new"); then echo "log: first $size bytes"; else echo "log differs"; fi
    return
  fi
  local differing
  differing=$(differing_outputs "$old" "$new")
  if [ -z "$differing" ]; then echo "all $(present_outputs "$new")"; else echo "differ:$differing"; fi
}

echo "| data file | old CPU s | new CPU s | CPU ratio | old wall s | new wall s | old / new s to iteration 1 | identical |"
echo "|---|---:|---:|---:|---:|---:|---:|---|"
for data in "${files[@]}"; do
  name=$(basename "$data" .dat)
  read -r old_cpu old_wall old_first < <(run_one "$old_cli" "$data" "$work_dir/$name/old")
  read -r new_cpu new_wall new_first < <(run_one "$new_cli" "$data" "$work_dir/$name/new")
  ratio=$(echo "scale=2; $old_cpu / $new_cpu" | bc 2>/dev/null || echo "?")
  echo "| $name | $old_cpu | $new_cpu | $ratio | $old_wall | $new_wall | $old_first / $new_first |" \
       "$(identical "$work_dir/$name/old" "$work_dir/$name/new") |"
done
