# Sourced by the bench scripts: comparing what two runs of `kintrace-cli infer` wrote.

# run_log FOLDER: the run log of a stopped or finished run (builds that write their outputs
# through temporary names leave a stopped run's log as Kentrace.running.log).
run_log() {
  if [ -f "$1/Kentrace.log" ]; then echo "$1/Kentrace.log"; else echo "$1/Kentrace.running.log"; fi
}

# logs_agree FIRST SECOND: prints the length of the shorter of the two run logs and returns
# whether the two logs agree on that many first bytes (runs stopped at different moments).
logs_agree() {
  local first second size
  first=$(run_log "$1")
  second=$(run_log "$2")
  size=$(stat -c %s "$first")
  [ "$(stat -c %s "$second")" -lt "$size" ] && size=$(stat -c %s "$second")
  echo "$size"
  cmp -s -n "$size" "$first" "$second"
}

# result_files: the names of every file a successful run leaves, as output's file_formats.h lists
# them in resultFileNames.
result_files() {
  local header variable
  header="$(dirname "${BASH_SOURCE[0]}")/../output/include/output/file_formats.h"
  for variable in $(sed -n '/resultFileNames\[\]/,/};/p' "$header" | grep -o '[A-Za-z]*FileName\b'); do
    sed -n "s/^inline constexpr const char\* $variable = \"\(.*\)\";/\1/p" "$header"
  done
}

# differing_outputs FIRST SECOND: prints the names of the result files (result_files) whose bytes
# differ between the two folders or that only one of them holds, nothing when all are identical.
# (A file that neither holds, one a run writes only when asked for it, is no difference.)
differing_outputs() {
  local f
  for f in $(result_files); do
    [ ! -e "$1/$f" ] && [ ! -e "$2/$f" ] && continue
    [ -f "$1/$f" ] && [ -f "$2/$f" ] && cmp -s "$1/$f" "$2/$f" || printf ' %s' "$f"
  done
}

# present_outputs FOLDER: how many of the result files FOLDER holds.
present_outputs() {
  local f count=0
  for f in $(result_files); do [ -f "$1/$f" ] && count=$((count + 1)); done
  echo "$count"
}
