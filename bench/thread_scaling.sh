#!/usr/bin/env bash
# Measures how a whole `kintrace-cli infer` run scales from one thread to several, on a machine
# whose processors may run at different speeds (virtual processors often do, and their speed moves
# from minute to minute). Each round runs the file once on one thread pinned to each listed
# processor in turn, then once on as many threads as processors, pinned to all of them. For each
# file it prints the fastest time of each kind and:
#   - speed-up: fastest one-thread time on the quickest processor / fastest T-thread time;
#   - efficiency: the T-thread time that the processors' measured speeds allow with no loss at all,
#     1 / (sum over processors of 1 / its one-thread time), divided by the fastest T-thread time.
#     On equal processors T x efficiency is the speed-up;
#   - busy: the CPU seconds of the fastest T-thread run over T times its wall seconds, the share of
#     the run during which the processors worked (serial stretches and uneven ends of a pass lower
#     it; it does not depend on how fast each processor is);
# and whether every run of the file wrote the same four output files.
#
# Usage: bench/thread_scaling.sh CLI WORK_DIR [--rounds R] [--cpus LIST] [--iterations K] DATAFILE...
#   --rounds R       rounds per file (default 5); the order inside a round alternates between rounds
#   --cpus LIST      processors to use, comma-separated (default: the first two this process may use)
#   --iterations K   time each run to the report of iteration K and stop it there (for files whose
#                    whole runs take too long); the run logs' common part is compared instead
set -euo pipefail

usage() { sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
[ $# -ge 3 ] || usage
cli=$(realpath "$1")
work_dir=$(realpath -m "$2")
shift 2
rounds=5
cpus=""
iterations=0
files=()
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --iterations) iterations=$2; shift 2 ;;
    *) files+=("$(realpath "$1")"); shift ;;
  esac
done
if [ -z "$cpus" ]; then
  cpus=$(taskset -c -p $$ | sed 's/.*: //' | tr ',' '\n' | sed 's/-/ /' |
         awk '{ if (NF == 2) for (c = $1; c <= $2; ++c) print c; else print $1 }' |
         head -2 | paste -sd, -)
fi
IFS=, read -r -a cpu_list <<< "$cpus"
threads=${#cpu_list[@]}
[ "$threads" -ge 2 ] || { echo "need at least two processors, got '$cpus'" >&2; exit 2; }
mkdir -p "$work_dir"
# shellcheck source=run_comparison.sh
source "$(dirname "$0")/run_comparison.sh"

# run_one DATAFILE FOLDER CPUS THREADS: one run, whole or to iteration K; prints its wall and CPU
# (user + system) seconds.
run_one() {
  local data=$1 folder=$2 pin=$3 count=$4
  rm -rf "$folder"
  mkdir -p "$folder"
  if [ "$iterations" -eq 0 ]; then
    local TIMEFORMAT='%R %U %S'
    { time (cd "$folder" && taskset -c "$pin" "$cli" infer --quiet --threads "$count" "$data" \
         > stdout.txt 2>&1) ; } 2> "$folder/time.txt" || { echo "run failed in $folder" >&2; exit 1; }
    awk '{ printf "%s %.3f\n", $1, $2 + $3 }' "$folder/time.txt"
    return
  fi
  # The progress lines come through a pipe and are read as they arrive: polling a file would take
  # processor time from the run being measured.
  local start pid ticks_per_second result=""
  ticks_per_second=$(getconf CLK_TCK)
  mkfifo "$folder/progress.fifo"
  start=$(date +%s.%N)
  (cd "$folder" && exec taskset -c "$pin" stdbuf -oL "$cli" infer --threads "$count" "$data" \
     > progress.fifo 2>&1) &
  pid=$!
  while IFS= read -r line; do
    echo "$line" >> "$folder/stdout.txt"
    if [ -z "$result" ] && [[ $line == "iteration $iterations of"* ]]; then
      local now cpu
      now=$(date +%s.%N)
      cpu=$(awk -v hz="$ticks_per_second" '{ printf "%.3f", ($14 + $15) / hz }' \
              "/proc/$pid/stat" 2>/dev/null) ||
        { echo "the run in $folder ended at iteration $iterations, before it could be timed;" \
               "time whole runs instead" >&2; exit 1; }
      result="$(echo "$now - $start" | bc) $cpu"
      kill -TERM "$pid" 2>/dev/null || true
    fi
  done < "$folder/progress.fifo"
  wait "$pid" 2>/dev/null || true
  rm -f "$folder/progress.fifo"
  [ -n "$result" ] || { echo "run in $folder ended before iteration $iterations" >&2; exit 1; }
  echo "$result"
}

# same_outputs REFERENCE FOLDER: whether the four outputs of both runs are byte-identical (for
# stopped runs: whether the shorter run log is the start of the longer).
same_outputs() {
  if [ "$iterations" -gt 0 ]; then
    logs_agree "$1" "$2" > /dev/null
    return
  fi
  [ -z "$(differing_outputs "$1" "$2")" ]
}

min() { if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc)" = 1 ]; then echo "$2"; else echo "$1"; fi; }

header="| data file |"
rule="|---|"
for cpu in "${cpu_list[@]}"; do header="$header 1 thread on $cpu, s |"; rule="$rule---:|"; done
echo "$header $threads threads, s | speed-up | efficiency | $threads x efficiency | busy | outputs |"
echo "$rule---:|---:|---:|---:|---:|---|"
for data in "${files[@]}"; do
  name=$(basename "$data" .dat)
  declare -A fastest=()
  reference=""
  identical=yes
  for round in $(seq "$rounds"); do
    kinds=("${cpu_list[@]}" all)
    # Odd rounds run the threaded run last, even rounds first.
    if [ $((round % 2)) -eq 0 ]; then kinds=(all "${cpu_list[@]}"); fi
    for kind in "${kinds[@]}"; do
      folder="$work_dir/$name/$kind.$round"
      seconds=""
      if [ "$kind" = all ]; then
        read -r seconds cpu_seconds < <(run_one "$data" "$folder" "$cpus" "$threads")
        if [ "$(min "${fastest[all]:-}" "$seconds")" = "$seconds" ]; then
          busy=$(echo "scale=4; $cpu_seconds / ($threads * $seconds)" | bc)
        fi
      else
        read -r seconds cpu_seconds < <(run_one "$data" "$folder" "$kind" 1)
      fi
      # run_one reports a failed run on standard error and prints nothing.
      [ -n "${seconds:-}" ] || exit 1
      fastest[$kind]=$(min "${fastest[$kind]:-}" "$seconds")
      if [ -z "$reference" ]; then reference=$folder
      elif ! same_outputs "$reference" "$folder"; then identical=no; fi
    done
  done
  row="| $name |"
  quickest=""
  inverse_sum=0
  for cpu in "${cpu_list[@]}"; do
    row="$row $(printf '%.3f' "${fastest[$cpu]}") |"
    quickest=$(min "$quickest" "${fastest[$cpu]}")
    inverse_sum=$(echo "scale=12; $inverse_sum + 1 / ${fastest[$cpu]}" | bc)
  done
  parallel=${fastest[all]}
  speedup=$(echo "scale=4; $quickest / $parallel" | bc)
  efficiency=$(echo "scale=4; (1 / $inverse_sum) / $parallel" | bc)
  echo "$row $(printf '%.3f' "$parallel") | $(printf '%.2f' "$speedup") |" \
       "$(printf '%.3f' "$efficiency") | $(printf '%.2f' "$(echo "$threads * $efficiency" | bc)") |" \
       "$(printf '%.3f' "$busy") |" \
       "$([ "$identical" = yes ] && echo "all identical" || echo "DIFFER") |"
  unset fastest
done
