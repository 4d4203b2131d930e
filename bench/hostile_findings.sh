#!/usr/bin/env bash
# Runs the programs of a build on hostile inputs and faults (values the LP library cannot take,
# special files as targets, planted folders, memory limits, failing renames, lost stdout, a held
# lock, stopped MPI ranks, unsound options, names that are not UTF-8, a data file at a result
# name, a stability stage killed, a read-only folder) and prints one Markdown table:
# what ran, its exit status and the one expected, the first words of stderr, wall seconds and peak
# resident memory (from /usr/bin/time), whether the earlier result set in the output folder kept
# its bytes, and the case's own check where it has one.
#
# Usage: bench/hostile_findings.sh BUILD_DIR
#
# Everything happens in a temporary folder, removed at the end. Exit status: 0 when every case met
# its expected status (and time bound, where it has one), kept the earlier set where that applies
# and passed its own check; 1 otherwise; 2 for a wrong call.
set -uo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd) || exit 2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
export CLI=$build/cli/kintrace-cli
export MPI=$build/mpi/kintrace-mpi
export SHIM=$build/tests/cli/librename_fault_shim.so
export EXAMPLE=$source_dir/examples/two_time_courses.dat
# The flags the MPI tests use: more ranks than cores, root allowed, shared memory without
# cross-process reads (containers often forbid them).
export MPIRUN="mpirun --oversubscribe --allow-run-as-root --mca btl self,vader --mca btl_vader_single_copy_mechanism none"
generator=$build/tests/mpi/write_generated_data_file
export GENERATOR=$generator
# The interpreter the build's Python package was built for.
export PYTHON=$(sed -n 's/^Python3_EXECUTABLE:FILEPATH=//p' "$build/CMakeCache.txt" 2> /dev/null)
[ -n "$PYTHON" ] || PYTHON=python3
for needed in "$CLI" "$MPI" "$SHIM" "$generator" /usr/bin/time; do
  if [ ! -x "$needed" ] && [ ! -f "$needed" ]; then
    echo "$0: $needed is missing (build the project; apt-get install time)" >&2
    exit 2
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/record" "$work/cases"
export ERR=$work/record/stderr.txt
cd "$work/cases" || exit 2

# The files every successful run writes, from the command line's own table.
mapfile -t result_files < <("$CLI" result-files | awk -F '\t' '$2 == "always" { print $1 }')
# Longest a case may take before it is stopped (a case that hangs is a finding, not a hung report).
case_timeout=300
failed=0

# Makes FOLDER afresh with the result set of a good run of the example, and keeps a copy of the set
# in FOLDER.before.
earlier_set() {
  rm -rf "$1" "$1.before"
  mkdir "$1" "$1.before"
  if ! "$CLI" infer "$EXAMPLE" --output-dir "$1" --quiet > /dev/null; then
    echo "$0: the good run of $EXAMPLE into $1 failed" >&2
    exit 1
  fi
  for file in "${result_files[@]}"; do cp "$1/$file" "$1.before/$file"; done
}

# yes when FOLDER holds the bytes earlier_set copied, no otherwise.
earlier_set_kept() {
  for file in "${result_files[@]}"; do
    cmp -s "$1.before/$file" "$1/$file" || { echo no; return; }
  done
  echo yes
}

# Text made safe for one cell of a Markdown table.
cell() { printf '%s' "$1" | tr '\n\t' '  ' | sed 's/|/\\|/g; s/  */ /g; s/ $//'; }

# row NAME EXPECTED FOLDER CHECK COMMAND
#   EXPECTED  exit status, optionally with a bound on the wall time: "2" or "1 <10s"
#   FOLDER    output folder made by earlier_set whose set must stay, or - when none applies
#   CHECK     shell condition that must hold afterwards (may read $ERR, the case's stderr), or -
#   COMMAND   run by bash in the cases' folder, stdout to a file unless it says otherwise
row() {
  local name=$1 expected=$2 folder=$3 check=$4 command=$5
  local want=${expected%% *} limit="" status=0 seconds kilobytes kept="n.a." checked="-" met=yes
  [[ $expected == *'<'* ]] && limit=${expected#*<} && limit=${limit%s}
  /usr/bin/time -f "%e %M" -o "$work/record/time.txt" timeout -k 10 "$case_timeout" \
      bash -c "$command" > "$work/record/stdout.txt" 2> "$ERR" || status=$?
  read -r seconds kilobytes < <(tail -n 1 "$work/record/time.txt")
  [ "$status" -eq "$want" ] || met=no
  if [ -n "$limit" ] && ! awk -v s="$seconds" -v l="$limit" 'BEGIN { exit !(s < l) }'; then met=no; fi
  if [ "$folder" != - ]; then
    kept=$(earlier_set_kept "$folder")
    [ "$kept" = yes ] || met=no
  fi
  if [ "$check" != - ]; then
    if eval "$check" > /dev/null 2>&1; then checked="yes: $check"; else checked="NO: $check"; met=no; fi
  fi
  [ "$met" = yes ] || failed=1
  local shown=${command//'"$CLI"'/kintrace-cli}
  shown=${shown//'"$MPI"'/kintrace-mpi}
  shown=${shown//'$MPIRUN'/mpirun …}
  shown=${shown//'"$EXAMPLE"'/two_time_courses.dat}
  shown=${shown//'"$SHIM"'/librename_fault_shim.so}
  local message
  message=$(head -c 400 "$ERR" | tr '\n' ' ')
  printf '| %s | `%s` | %s | %s | %s | %s | %.1f | %s | %s |\n' "$(cell "$name")" \
      "$(cell "$shown")" "$status" "$(cell "$expected")" "$(cell "${message:0:80}")" "$seconds" \
      "$(awk -v k="$kilobytes" 'BEGIN { print k / 1024 }')" "$kept" "$(cell "$checked")"
}

# A data file of GENES genes and no input row in BLOCKS blocks of POINTS time points, the values
# varying with gene, block and point so that no decomposition is degenerate.
blocks_file() {
  awk -v genes="$1" -v blocks="$2" -v points="$3" 'BEGIN {
    printf "x\n%d\nx\n%d\nx\n%d\nx\n0\nx\n", blocks, genes, blocks * points
    for (g = 1; g <= genes; ++g) printf "g%d\n", g
    print "x"
    for (r = 1; r < genes; ++r) for (c = 1; c < genes; ++c) printf "0%s", (c + 1 < genes ? " " : "\n")
    for (b = 1; b <= blocks; ++b) {
      printf "D\nx\nx\n%d %d\nx\n", genes, points
      for (p = 0; p < points; ++p) printf "%d%s", p, (p + 1 < points ? " " : "\n")
      print "x\n1\nx"
      for (g = 1; g <= genes; ++g) for (p = 0; p < points; ++p)
        printf "%f%s", ((g * 7 + b * 3 + p * 5) % 17) / 10.0, (p + 1 < points ? " " : "\n")
    }
    print "END"
  }' > "$4"
}

echo "| case | command (short) | exit status | expected | first 80 characters of stderr | seconds | peak MiB | earlier set kept | other check |"
echo "|---|---|---|---|---|---|---|---|---|"

# 1. Values the LP library could not take.
printf 'x\n2\nx\n2\nx\n6\nx\n2\nx\ng0\ng1\nx\n0 0 0\n0 0 0\n0 0 0\nD\nx\nx\n2 3\nx\n0 1 2\nx\n1\nx\n0.153 2.538 2.588\n2.504 0.104 -2.041\n-2.774 2.182 1.912\n-0.110 -0.670 0.108\nD\nx\nx\n2 3\nx\n0 1 2\nx\n1\nx\n0.521 -0.139 1.830\n1.949 -2.564 -1.728\n0.135 -0.505 1.204\n-1074 -1074 0.5\nEND\n' > levels.dat
earlier_set out
row "log2 levels of -1074" "2 <20s" out 'grep -q "levels.dat, line 41:" "$ERR"' \
    '"$CLI" infer levels.dat --output-dir out --quiet'
"$generator" 100 2 3 1 prior.dat
awk 'NR == 111 { sub(/^0/, "1e308") } { print }' prior.dat > prior_1e308.dat
earlier_set out
row "prior link 1e308, 100 genes" "2 <20s" out 'grep -q "prior_1e308.dat, line 111:" "$ERR"' \
    '"$CLI" infer prior_1e308.dat --output-dir out --quiet'

# 2. Special files as the target of import.
printf 'Time\tA\tB\n0\t1\t2\n10\t2\t3\n20\t3\t5\n' > t.tsv
mkfifo fifo.dat
row "import onto a FIFO" "2 <20s" - '[ -p fifo.dat ]' '"$CLI" import t.tsv -o fifo.dat'
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' socket.dat
row "import onto a socket" "2 <20s" - '[ -S socket.dat ]' '"$CLI" import t.tsv -o socket.dat'

# 3. A private folder planted in the output folder.
earlier_set out
mkdir -p out/.kintrace-run-0123456789abcdef
touch out/.kintrace-run-0123456789abcdef/.complete
echo EVIL > out/.kintrace-run-0123456789abcdef/notes.txt
echo mine > out/notes.txt
row "planted private folder" 0 out \
    'grep -qx mine out/notes.txt && grep -q "warning: left out/.kintrace-run-0123456789abcdef alone" "$ERR"' \
    '"$CLI" infer "$EXAMPLE" --output-dir out --quiet'

# 4. Memory.
blocks_file 400 410 2 blocks410.dat
earlier_set out
row "400 genes, 410 blocks of 2" "2 <5s" out 'grep -q "blocks410.dat, line 2:" "$ERR"' \
    '"$CLI" infer blocks410.dat --output-dir out --quiet'
blocks_file 400 200 2 blocks200.dat
earlier_set out
# The tableau form's tables (988.2 MiB) exceed the address space: refused from the header's counts.
# (Under auto these 2-point courses take the row-space form, whose 257 MiB fit.)
row "400 genes, 200 blocks, tableau, ulimit -v 512 MiB" "2 <20s" out 'grep -q "need 988.2 MiB" "$ERR"' \
    'ulimit -v 524288; exec "$CLI" infer blocks200.dat --output-dir out --quiet --solver tableau'
earlier_set out
row "400 genes, 200 blocks, --max-memory 256M" "2 <20s" out \
    'grep -q "limit of 256.0 MiB" "$ERR"' \
    '"$CLI" infer blocks200.dat --output-dir out --quiet --max-memory 256M'
blocks_file 100 2 3 genes100.dat
# Stacks beyond the address space (64 threads), a thread the system refuses or, when the threads'
# heaps are taken at the same time, memory that runs out (20: either message is a clear stop), a
# run that fits (4).
for threads in 64 20 4; do
  expected="1 <20s" folder=out
  case $threads in
    64) check='grep -q "504.0 MiB in all" "$ERR"' ;;
    20) check='grep -q -e "the system refused to start a thread" -e "memory exhausted while running" "$ERR"' ;;
    # A run that succeeds replaces the set with its own.
    4) expected=0 folder=- check='! cmp -s out/GRN.dat out.before/GRN.dat' ;;
  esac
  earlier_set out
  row "100 genes, --threads $threads, ulimit -v 256 MiB" "$expected" "$folder" "$check" \
      "ulimit -v 262144; exec \"\$CLI\" infer genes100.dat --output-dir out --quiet --threads $threads"
done

# 5. A rename that fails while the files are put in place: the first of the commit (the 9th
# rename of a run on the example) and its last (the log).
sed 's/^0.10 0.35 0.20 -0.15$/0.40 0.35 0.20 -0.15/' "$EXAMPLE" > other.dat
for failing in 9 16; do
  earlier_set out
  row "rename $failing fails (EACCES)" "1 <60s" out 'grep -q "the earlier files are back in place" "$ERR"' \
      "LD_PRELOAD=\"\$SHIM\" KINTRACE_RENAME_FAILING=$failing \"\$CLI\" infer other.dat --output-dir out --quiet"
done

# 6. A report that cannot be written.
printf '\tgeneA\tgeneB\tgeneC\ngeneA\t0\t1\t0\ngeneB\t1\t0\t0\ngeneC\t0\t0\t0\n' > gold.tsv
earlier_set out
row "evaluate > /dev/full" 1 - 'grep -q "standard output could not be written" "$ERR"' \
    '"$CLI" evaluate out/GRN.dat gold.tsv > /dev/full'
row "evaluate, stdout closed" 1 - 'grep -q "standard output could not be written" "$ERR"' \
    '"$CLI" evaluate out/GRN.dat gold.tsv >&-'
earlier_set out
row "infer > /dev/full" 1 out 'grep -q "standard output could not be written" "$ERR"' \
    '"$CLI" infer "$EXAMPLE" --output-dir out --quiet > /dev/full'
earlier_set out
row "infer, stdout closed" 1 out 'grep -q "standard output could not be written" "$ERR"' \
    '"$CLI" infer "$EXAMPLE" --output-dir out --quiet >&-'

# 7. Outputs that are the command's own inputs.
cp t.tsv t.tsv.orig
row "import onto its table" 2 - 'cmp t.tsv t.tsv.orig' '"$CLI" import t.tsv -o t.tsv'
row "import onto its table by another name" 2 - 'cmp t.tsv t.tsv.orig' '"$CLI" import t.tsv -o ./t.tsv'
cp out/GRN.tsv net.roc.tsv
cp net.roc.tsv net.roc.tsv.orig
row "evaluate curves onto the network" 2 - 'cmp net.roc.tsv net.roc.tsv.orig' \
    '"$CLI" evaluate net.roc.tsv gold.tsv --curves net'

# 8. export given a data file of the same size with other names.
sed 's/^geneB$/geneX/' "$EXAMPLE" > renamed.dat
earlier_set out
row "export, other names" 2 out '[ ! -e out/GRN.edges.tsv ] && grep -q "variable 2 is" "$ERR"' \
    '"$CLI" export out --data renamed.dat'

# 9. A held lock, and MPI ranks that refuse or stop.
earlier_set out
flock -o out/.kintrace.lock sleep 120 &
holder=$!
sleep 1
row "lock held, --wait 2" "1 <10s" out 'grep -q "process $holder" "$ERR"' \
    '"$CLI" infer "$EXAMPLE" --output-dir out --quiet --wait 2'
sleeper=$(pgrep -P "$holder")
[ -n "$sleeper" ] && kill "$sleeper"
kill "$holder" 2> /dev/null
wait "$holder"
mpi_run='"$MPI" infer "$EXAMPLE" --output-dir out --quiet --threads 1'
earlier_set out
row "MPI: bad option on rank 1" "2 <30s" out 'grep -q "rank 1 refused its command line" "$ERR"' \
    "\$MPIRUN -n 1 $mpi_run : -n 1 $mpi_run --no-such-option"
earlier_set out
row "MPI: rank 0 stopped" "1 <30s" out 'grep -q "for rank 0" "$ERR"' \
    "\$MPIRUN -n 2 $mpi_run --rank-timeout 3 --fail-rank-after-first-grant 0 --fail-by-stop"
earlier_set out
row "MPI: rank 2 stopped" "1 <30s" out 'grep -q "rank 2 has not answered for 3 seconds" "$ERR"' \
    "\$MPIRUN -n 3 $mpi_run --rank-timeout 3 --fail-rank-after-first-grant 2 --fail-by-stop"

# 10. Unsound options, names that are not UTF-8, a folder at the failed run's log.
for option in "--link-threshold nan" "--coexpression-threshold inf" "--lambda 1e999"; do
  earlier_set out
  row "$option" 2 out "grep -qF -- \"${option% *}: Value ${option#* } is not a finite number\" \"\$ERR\"" \
      "\"\$CLI\" infer \"\$EXAMPLE\" --output-dir out --quiet $option"
done
earlier_set out
row "--lambda 1e308 (its term overflows)" 1 out 'grep -q "Lambda 1e+308" "$ERR"' \
    '"$CLI" infer "$EXAMPLE" --output-dir out --quiet --lambda 1e308'
row "--output-dir \"\"" 2 - '[ ! -e Kentrace.log ]' '"$CLI" infer "$EXAMPLE" --output-dir "" --quiet'
sed 's/^geneB$/gene\xffB/' "$EXAMPLE" > latin1.dat
rm -rf latin1 && mkdir latin1
row "name with byte 0xff: infer" 0 - \
    'grep -q "xFFB" latin1/GRN.dot && dot -Tsvg latin1/GRN.dot -o latin1/GRN.svg' \
    '"$CLI" infer latin1.dat --output-dir latin1 --quiet'
row "name with byte 0xff: export" 0 - \
    "grep -q xFFB latin1/GRN.graphml && python3 -c 'import xml.dom.minidom, sys; xml.dom.minidom.parse(sys.argv[1])' latin1/GRN.graphml" \
    '"$CLI" export latin1 --data latin1.dat'
earlier_set out
mkdir -p out/Kentrace.failed.log/inside
row "folder at Kentrace.failed.log" 0 out \
    '[ -d out/Kentrace.failed.log/inside ] && grep -q "is a folder, not the log" "$ERR"' \
    '"$CLI" infer "$EXAMPLE" --output-dir out --quiet'

# 11. Readers of a results folder: only the files its run record vouches for, and no file that
# blocks. (The window's Open results and Python's readers go through the same reader; their tests
# are in tests/app and python/tests.)
earlier_set out
awk 'NR == 1 { print; next } { n = split($0, a, "\t"); printf "%s", a[1]; for (i = 2; i <= n; ++i) printf "\t1"; print "" }' \
    out/GRN.tsv > out/GRN.stability.tsv
row "export, planted GRN.stability.tsv" 0 out \
    'grep -q "GRN.stability.tsv is not used" "$ERR" && ! head -n 1 out/GRN.edges.tsv | grep -q stability' \
    '"$CLI" export out --data "$EXAMPLE"'
row "evaluate --rank-by stability, planted GRN.stability.tsv" 2 out \
    'grep -q "GRN.stability.tsv, which does not exist" "$ERR"' \
    '"$CLI" evaluate out/GRN.dat gold.tsv --rank-by stability'
earlier_set out
rm -f out/GRN.edges.tsv
sed -i '2s/0/1/' out/GRN.deviation.tsv
row "export, GRN.deviation.tsv edited after the run" 2 - \
    'grep -q "differs from the run record" "$ERR" && [ ! -e out/GRN.edges.tsv ]' \
    '"$CLI" export out --data "$EXAMPLE"'
earlier_set out
rm out/GRN.deviation.tsv && mkfifo out/GRN.deviation.tsv
row "export, FIFO at GRN.deviation.tsv" "2 <20s" - 'grep -q "is a FIFO" "$ERR"' \
    '"$CLI" export out --data "$EXAMPLE"'
earlier_set out
rm -f fifo.tsv && mkfifo fifo.tsv
row "evaluate, FIFO as the gold standard" "2 <20s" out 'grep -q "fifo.tsv: it is a FIFO" "$ERR"' \
    '"$CLI" evaluate out/GRN.dat fifo.tsv'
row "export --data FIFO" "2 <20s" out 'grep -q "fifo.tsv: it is a FIFO" "$ERR"' \
    '"$CLI" export out --data fifo.tsv'
earlier_set out
rm -f out/run.json && ln -s /dev/zero out/run.json
row "export, run.json a link to /dev/zero" "0 <20s" - 'grep -q "run.json: it is a device" "$ERR"' \
    '"$CLI" export out --data "$EXAMPLE"'
earlier_set out
mkdir out/.kintrace-run-0123456789abcdef && echo GRN.tsv > out/.kintrace-run-0123456789abcdef/.complete
row "export, a set still being put in place" 2 out 'grep -q "still being put in place" "$ERR"' \
    '"$CLI" export out --data "$EXAMPLE"'

# 12. Python: a NaN weight, Run.write into another run's folder, and a comma-decimal locale.
export PYTHON_WITH_PACKAGE="env PYTHONPATH=$build/python $PYTHON"
row "Python evaluate, one NaN weight" "1 <20s" - 'grep -q "ValueError: network: the weight" "$ERR"' \
    '$PYTHON_WITH_PACKAGE -c "import math, pandas as pd, kintrace; n = [\"a\", \"b\"]; kintrace.evaluate(pd.DataFrame([[0, math.nan], [1, 0]], index=n, columns=n), pd.DataFrame([[0, 1], [0, 0]], index=n, columns=n))"'
earlier_set out
row "Python Run.write into another run's folder" 0 - \
    '"$CLI" export out --data other.dat > /dev/null 2> export.err && ! grep -q warning export.err' \
    '$PYTHON_WITH_PACKAGE -c "import kintrace; kintrace.infer(\"other.dat\").write(\"out\")"'
mkdir -p "$work/locales"
if localedef -i de_DE -f UTF-8 "$work/locales/de_DE.UTF-8" > /dev/null 2>&1; then
  write_data='import locale, sys, kintrace; locale.setlocale(locale.LC_ALL, ""); kintrace.read_data_file(sys.argv[1]).write_data_file(sys.argv[2])'
  LC_ALL=C $PYTHON_WITH_PACKAGE -c "$write_data" "$EXAMPLE" c_locale.dat
  export write_data LOCPATH_DE="$work/locales"
  row "Python writes a data file under de_DE.UTF-8" 0 - 'cmp c_locale.dat de_locale.dat' \
      'LOCPATH="$LOCPATH_DE" LC_ALL=de_DE.UTF-8 $PYTHON_WITH_PACKAGE -c "$write_data" "$EXAMPLE" de_locale.dat'
else
  echo "$0: localedef could not build de_DE.UTF-8 (install locales)" >&2
  failed=1
fi

# 13. A run and its own input: the data file at a result name, the stability stage stopped or
# killed, the bytes the record describes.
rm -rf own && mkdir own && cp "$EXAMPLE" own/GRN.dat && cp "$EXAMPLE" own.orig
row "infer GRN.dat in its own folder" 2 - \
    'cmp own/GRN.dat own.orig && [ "$(ls -A own)" = GRN.dat ] && grep -q "cannot run on the data file GRN.dat" "$ERR"' \
    'cd own && "$CLI" infer GRN.dat --quiet'
rm -rf own && mkdir own && cp "$EXAMPLE" data.dat && ln data.dat own/run.json
row "infer a data file hard-linked as run.json" 2 - \
    'cmp data.dat own.orig && [ "$(ls -A own)" = run.json ] && grep -q "it is own/run.json" "$ERR"' \
    '"$CLI" infer data.dat --output-dir own --quiet'
rm -rf own && mkdir own && cp "$EXAMPLE" own/Kentrace.log
row "Python infer(output_dir=\".\") on Kentrace.log" 1 - \
    'cmp own/Kentrace.log own.orig && [ "$(ls -A own)" = Kentrace.log ] && grep -q "DataFileError: cannot run on the data file" "$ERR"' \
    "cd own && PYTHONPATH=\"$build/python\" \"\$PYTHON\" -c 'import kintrace; kintrace.infer(\"Kentrace.log\", output_dir=\".\")'"
rm -rf own && mkdir own && cp "$EXAMPLE" own/GRN.dat
row "MPI on the output folder's GRN.dat" "2 <30s" - \
    'cmp own/GRN.dat own.orig && [ "$(ls -A own)" = GRN.dat ]' \
    '$MPIRUN -n 2 "$MPI" infer own/GRN.dat --output-dir own --quiet --threads 1'
for flag in --help --version; do
  rm -rf own && mkdir own
  row "MPI: $flag on rank 1 of an MPMD job" "2 <30s" - \
      '[ -z "$(ls -A own)" ] && grep -q "rank 1 was given --help or --version" "$ERR"' \
      "\$MPIRUN -n 1 \"\$MPI\" infer \"\$EXAMPLE\" --output-dir own --quiet --threads 1 : -n 1 \"\$MPI\" $flag"
done
"$generator" 60 6 8 1 six.dat
rm -rf plain && mkdir plain && "$CLI" infer six.dat --output-dir plain --quiet --threads 1 > /dev/null
mkdir -p tmp
# Killed (SIGKILL) once the first leave-one-out run is done.
rm -rf stab && mkdir stab
row "--stability killed in leave-one-out run 2" 137 - \
    'cmp stab/GRN.dat plain/GRN.dat && grep -q "\"stability_missing\": \"the leave-one-out runs had not finished" stab/run.json && [ -z "$(ls -A tmp)" ] && [ ! -e stab/GRN.stability.tsv ]' \
    'rm -f stab.err; TMPDIR=$PWD/tmp "$CLI" infer six.dat --output-dir stab --stability --threads 1 2> stab.err & pid=$!; until grep -q "leave-one-out run 1 of 6 done" stab.err 2> /dev/null; do sleep 0.05; done; kill -9 $pid; wait $pid'
row "the next run clears the killed stage's folder" 0 - \
    '[ -z "$(ls -A stab | grep kintrace-run)" ] && [ -z "$(ls -A tmp)" ]' \
    '"$CLI" infer six.dat --output-dir stab --quiet --threads 1'
# The data file saved again while the leave-one-out runs go on.
rm -rf stab ref && mkdir stab ref && cp six.dat moving.dat
"$CLI" infer six.dat --output-dir ref --stability --quiet --threads 1 > /dev/null
row "data file rewritten during --stability" 0 - \
    '! cmp -s moving.dat six.dat && cmp stab/GRN.stability.tsv ref/GRN.stability.tsv && grep -q "$(sha256sum six.dat | cut -c1-64)" stab/run.json' \
    'rm -f stab.err; "$CLI" infer moving.dat --output-dir stab --stability --threads 1 2> stab.err & pid=$!; until grep -q "leave-one-out runs: 6" stab.err 2> /dev/null; do sleep 0.01; done; "$GENERATOR" 60 6 8 2 moving.dat; wait $pid'
cp "$EXAMPLE" "$(printf 'r\xe9sum\xe9.dat')"
rm -rf latin1run && mkdir latin1run
row "data file path not UTF-8: run.json" 0 - \
    "python3 -c 'import json, sys; r = json.load(open(sys.argv[1], encoding=\"utf-8\")); sys.exit(not bytes.fromhex(r[\"data_file\"][\"path_bytes_hex\"]).endswith(b\"r\\xe9sum\\xe9.dat\"))' latin1run/run.json" \
    "\"\$CLI\" infer \"\$(printf 'r\\xe9sum\\xe9.dat')\" --output-dir latin1run --quiet"

# 14. The rest of this round's probe.
awk 'BEGIN { print "Time\tA\tB"; for (c = 0; c < 257; ++c) print "0\t1\t2\n1\t2\t3\n" }' > many.tsv
row "import of 257 time courses" 2 - '[ ! -e many.dat ] && grep -q "257 time courses so far" "$ERR"' \
    '"$CLI" import many.tsv -o many.dat'
for floor in 0 1e308; do
  row "import --floor $floor" 2 - 'grep -q -- "--floor: expected a number from 2^-1022 (2.2e-308) to 2^30" "$ERR"' \
      "\"\$CLI\" import t.tsv -o floor.dat --floor $floor"
done
printf 'A\tB\n1\t2\n2\t3\n3\t5\n2\t4\n' > notime.tsv
row "import --times 0,,1,2" 2 - '[ ! -e times.dat ] && grep -q "item 2 is empty" "$ERR"' \
    '"$CLI" import notime.tsv -o times.dat --times 0,,1,2'
sed 's/^0 1 2 3$/0 1e-300 2e-300 3e-300/' "$EXAMPLE" > tiny_steps.dat
earlier_set out
row "time steps of 1e-300" 2 out 'grep -q "are only 1e-300 apart" "$ERR"' \
    '"$CLI" infer tiny_steps.dat --output-dir out --quiet'
row "--estimate --max-memory 1M, 60 genes" 2 - 'grep -q "limit of 1.0 MiB" "$ERR"' \
    '"$CLI" infer six.dat --estimate --max-memory 1M'
row "--estimate --wait nan" 2 - 'grep -q -- "--wait: expected a number of seconds" "$ERR"' \
    '"$CLI" infer "$EXAMPLE" --estimate --wait nan'
earlier_set out
row "lock file removed mid-run" 1 - \
    '[ -s out/Kentrace.failed.log ] && [ ! -e out/Kentrace.running.log ] && cmp out/GRN.dat out.before/GRN.dat && grep -q "its log is kept as Kentrace.failed.log" "$ERR"' \
    'rm -f lock.err; "$CLI" infer six.dat --output-dir out --threads 1 2> lock.err & pid=$!; until grep -q "iteration 1 of" lock.err 2> /dev/null; do sleep 0.01; done; rm out/.kintrace.lock; wait $pid; status=$?; cat lock.err >&2; exit $status'
if [ "$(id -u)" = 0 ]; then
  rm -rf shared && mkdir shared && chmod 1777 shared
  python3 -c 'import fcntl, os, sys, time
os.setgid(65534); os.setuid(65534)
lock = open(sys.argv[1], "w"); fcntl.flock(lock, fcntl.LOCK_EX); time.sleep(30)' shared/.kintrace.lock &
  other=$!
  sleep 1
  row "lock of another user's run, --wait 20" "1 <5s" - 'grep -q "of another user (nobody, uid 65534" "$ERR"' \
      '"$CLI" infer "$EXAMPLE" --output-dir shared --quiet --wait 20'
  kill "$other" 2> /dev/null
  wait "$other" 2> /dev/null
fi
mkdir -p rofs
row "output folder on a read-only file system" 1 - 'grep -q "it is on a read-only file system" "$ERR"' \
    'exec unshare -rm sh -c "mount -t tmpfs -o ro tmpfs rofs && exec \"\$CLI\" infer \"\$EXAMPLE\" --output-dir rofs --quiet"'

exit "$failed"
