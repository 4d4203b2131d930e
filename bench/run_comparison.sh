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

# differing_outputs FIRST SECOND: prints the names of the four outputs (GRN.dat, CC.dat, GRN.dot,
# Kentrace.log) whose bytes differ between the two folders, nothing when all are identical.
differing_outputs() {
  local f
  for f in GRN.dat CC.dat GRN.dot Kentrace.log; do
    cmp -s "$1/$f" "$2/$f" || printf ' %s' "$f"
  done
}
