#!/bin/sh
# The command lines of gelvarn-tables and gelvarn-split: exit status, files
# written and messages, on the hand-laid reports and small decks of data/.
#   cli_test.sh BINDIR DATADIR
set -eu
bin=$1
data=$2
src_thm=$data/../../../GELVARN.THM  # the shipped data file of the source tree
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Tables of a whole report: every table, exit 0.
"$bin/gelvarn-tables" "$data/path.rep" "$work/t" || fail "tables of path.rep"
for f in run problems description steps totals species sums lookmin phases reaction messages summary; do
  [ -s "$work/t/$f.csv" ] || fail "no $f.csv"
done
grep -q '^1,CALCITE TO ITS BOUNDARY BY CO2,step,1,CALCITE,0.000000E+00,' "$work/t/phases.csv" ||
  fail "phases.csv lacks the boundary mineral"

# Some tables alone: each the same file, byte for byte, and no other written.
for only in summary summary,lookmin saturation,species,messages run,totals; do
  rm -rf "$work/o"
  "$bin/gelvarn-tables" --only "$only" "$data/path.rep" "$work/o" || fail "--only $only"
  names=$(echo "$only" | tr ',' '\n' | sed 's/^saturation$/lookmin/' | sort | sed 's/$/.csv/' | tr '\n' ' ')
  [ "$(ls "$work/o" | sort | tr '\n' ' ')" = "$names" ] || fail "--only $only wrote $(ls "$work/o")"
  for f in $names; do cmp "$work/o/$f" "$work/t/$f" || fail "--only $only: $f differs"; done
done
status=0; "$bin/gelvarn-tables" --only species,bogus "$data/path.rep" "$work/o2" 2> "$work/err" || status=$?
[ "$status" = 1 ] && grep -q 'gelvarn-tables: --only: no table bogus (run, problems' "$work/err" ||
  fail "--only bogus: $status $(cat "$work/err")"
status=0; "$bin/gelvarn-tables" --only summary --json "$data/path.rep" - > /dev/null 2> "$work/err" || status=$?
[ "$status" = 1 ] && grep -q -- '--only selects CSV tables; --json writes every table; try --help' "$work/err" ||
  fail "--only with --json: $status $(cat "$work/err")"

# One JSON document instead, on stdout.
"$bin/gelvarn-tables" --json "$data/path.rep" - > "$work/t.json" || fail "json"
grep -q '"boundary_mineral":"CALCITE"' "$work/t.json" || fail "json content"

# A hand-edited line: exit 2, the line named, no tables.
sed '80s/-8.400/-8.4x0/' "$data/path.rep" > "$work/edited.rep"
if "$bin/gelvarn-tables" "$work/edited.rep" "$work/e" 2> "$work/err"; then fail "edited report accepted"; fi
status=0; "$bin/gelvarn-tables" "$work/edited.rep" "$work/e" 2>/dev/null || status=$?
[ "$status" = 2 ] || fail "edited report: exit $status, not 2"
grep -q 'edited.rep:80: line 80 does not fit' "$work/err" || fail "edited report: $(cat "$work/err")"
[ ! -e "$work/e" ] || fail "tables written for an edited report"

# A report cut short: exit 3, the tables of what it holds, run.csv says so.
head -n 60 "$data/path.rep" > "$work/cut.rep"
status=0; "$bin/gelvarn-tables" "$work/cut.rep" "$work/c" 2> "$work/err" || status=$?
[ "$status" = 3 ] || fail "cut report: exit $status, not 3"
grep -q ',incomplete,' "$work/c/run.csv" || fail "cut report: run.csv $(cat "$work/c/run.csv")"
# Cut between two sections, the report lacks only its end line: the same.
head -n -2 "$data/path.rep" > "$work/noend.rep"
status=0; "$bin/gelvarn-tables" "$work/noend.rep" "$work/n" 2> "$work/err" || status=$?
[ "$status" = 3 ] || fail "report without its end line: exit $status, not 3"
grep -q "noend.rep:$(wc -l < "$work/noend.rep"): the report is incomplete: .*the report has no end line: the run was cut (killed, disk full) or written by an older gelvarn" "$work/err" ||
  fail "report without its end line: $(cat "$work/err")"
grep -q ',incomplete,' "$work/n/run.csv" || fail "report without its end line: run.csv $(cat "$work/n/run.csv")"

# A stopped run: exit 0, run.csv says stopped.
"$bin/gelvarn-tables" "$data/stop200.rep" "$work/s" 2>/dev/null || fail "stop200"
grep -q ',stopped,' "$work/s/run.csv" || fail "stop200: run.csv"

# A run that kept going past failed problems: exit 0, every problem read,
# the failed ones failed, the warnings messages of their problems.
"$bin/gelvarn-tables" "$data/keep.rep" "$work/k" 2>/dev/null || fail "keep.rep"
grep -q ',7,.*,complete,' "$work/k/run.csv" || fail "keep.rep: run.csv $(cat "$work/k/run.csv")"
[ "$(grep -c ',failed,' "$work/k/problems.csv")" = 4 ] || fail "keep.rep: problems.csv"
grep -q '^255,4,warning,"\*\*\*\*\* WARNING:  NO DECIMAL POINT' "$work/k/messages.csv" ||
  fail "keep.rep: messages.csv $(cat "$work/k/messages.csv")"

# Splitting: a deck of independent problems, one deck each, and a manifest.
"$bin/gelvarn-split" "$data/paths.inp" "$work/d" 2>/dev/null || fail "split paths.inp"
[ "$(ls "$work/d"/p*.inp | wc -l)" = 7 ] || fail "split: $(ls "$work/d")"
cat "$work/d"/p*.inp | cmp - "$data/paths.inp" || fail "decks do not make up the input file"
grep -q '^7,p00007.inp,p00007.out,7,7,' "$work/d/manifest.csv" || fail "manifest"

# A title card with 10 MB more, and a deck read from a pipe: the decks are the input.
{ head -n 1 "$data/paths.inp" | tr -d '\n'; head -c 10000000 /dev/zero | tr '\0' x; echo
  tail -n +2 "$data/paths.inp"; } > "$work/long.inp"
"$bin/gelvarn-split" "$work/long.inp" "$work/dl" 2>/dev/null || fail "split long.inp"
cat "$work/dl"/p*.inp | cmp - "$work/long.inp" || fail "decks do not make up the long input file"
cat "$data/paths.inp" | "$bin/gelvarn-split" /dev/stdin "$work/dp" 2>/dev/null || fail "split a pipe"
cat "$work/dp"/p*.inp | cmp - "$data/paths.inp" || fail "decks do not make up the piped input file"

# A deck with a dependency is refused, naming the problem.
printf 'A\n0000000000 0 0          0.\nSUMS\nDIC         1\n  15\n           0\nEND\nB\n0000000000 0 0          0.\nEND\n' > "$work/dep.inp"
status=0; "$bin/gelvarn-split" "$work/dep.inp" "$work/x" 2> "$work/err" || status=$?
[ "$status" = 2 ] || fail "dependent deck: exit $status"
grep -q 'problem 2 ("B") depends on problem 1 ("A")' "$work/err" || fail "refusal: $(cat "$work/err")"
[ ! -e "$work/x" ] || fail "decks written for a refused split"
"$bin/gelvarn-split" --keep-together "$work/dep.inp" "$work/x" 2>/dev/null || fail "keep-together"
[ "$(ls "$work/x"/p*.inp | wc -l)" = 1 ] || fail "keep-together: one deck"

# expect STATUS TEXT CMD...: the command exits with STATUS and its standard
# error is one line holding TEXT.
expect() {
  want=$1; text=$2; shift 2
  status=0; "$@" 2> "$work/err" > "$work/out" || status=$?
  [ "$status" = "$want" ] || fail "$*: exit $status, not $want: $(cat "$work/err")"
  grep -qF -- "$text" "$work/err" || fail "$*: said $(cat "$work/err")"
  [ "$(wc -l < "$work/err")" = 1 ] || fail "$*: not one line: $(cat "$work/err")"
}

# No output is ever one of the inputs: a report or deck in the output
# directory under an output's name, by itself, a symbolic link or a hard link.
mkdir "$work/ct"
cp "$data/path.rep" "$work/ct/species.csv"
expect 1 "$work/ct/species.csv: is the report $work/ct/species.csv (one file)" \
  "$bin/gelvarn-tables" "$work/ct/species.csv" "$work/ct"
cmp "$work/ct/species.csv" "$data/path.rep" || fail "the report was written over"
cp "$data/path.rep" "$work/ct/r.rep"
ln -s r.rep "$work/ct/run.csv"
expect 1 "$work/ct/run.csv: is the report $work/ct/r.rep" "$bin/gelvarn-tables" "$work/ct/r.rep" "$work/ct"
rm "$work/ct/run.csv"; ln "$work/ct/r.rep" "$work/ct/tables.json"
expect 1 "$work/ct/tables.json: is the report $work/ct/r.rep" \
  "$bin/gelvarn-tables" --json "$work/ct/r.rep" "$work/ct"
cmp "$work/ct/r.rep" "$data/path.rep" || fail "the report was written over through a link"
expect 1 "the standard output: is the report $work/ct/r.rep" \
  sh -c "exec \"$bin/gelvarn-tables\" --json \"$work/ct/r.rep\" - >> \"$work/ct/r.rep\""
cmp "$work/ct/r.rep" "$data/path.rep" || fail "the report was appended to"
ls -a "$work/ct" | grep -q '^\.[a-z]*\.csv\.' && fail "hidden tables left behind"
cp "$src_thm" "$work/ct/summary.csv"
expect 1 "$work/ct/summary.csv: is the data file $work/ct/summary.csv (one file)" \
  "$bin/gelvarn-tables" --data "$work/ct/summary.csv" "$data/path.rep" "$work/ct"
cmp "$work/ct/summary.csv" "$src_thm" || fail "the data file was written over"
mkdir "$work/cs"; cp "$data/paths.inp" "$work/cs/p00003.inp"
expect 1 "$work/cs/p00003.inp: is the input deck $work/cs/p00003.inp" \
  "$bin/gelvarn-split" "$work/cs/p00003.inp" "$work/cs"
cmp "$work/cs/p00003.inp" "$data/paths.inp" || fail "the deck was written over"
[ ! -e "$work/cs/p00001.inp" ] || fail "a deck written before the clash was found"
mv "$work/cs/p00003.inp" "$work/cs/deck.inp"
ln -s deck.inp "$work/cs/manifest.csv"
expect 1 "$work/cs/manifest.csv: is the input deck $work/cs/deck.inp" \
  "$bin/gelvarn-split" "$work/cs/deck.inp" "$work/cs"
rm "$work/cs/manifest.csv"; ln "$work/cs/deck.inp" "$work/cs/p00002.inp"
expect 1 "$work/cs/p00002.inp: is the input deck $work/cs/deck.inp" \
  "$bin/gelvarn-split" "$work/cs/deck.inp" "$work/cs"
cmp "$work/cs/deck.inp" "$data/paths.inp" || fail "the deck was written over through a link"
expect 1 "$data/path.rep: is the report $data/path.rep" \
  "$bin/gelvarn-split" --join -o "$data/path.rep" "$data/path.rep"

# Every write is checked: a full device, a closed standard output.
expect 1 "the standard output: cannot write it: No space left on device" \
  sh -c "exec \"$bin/gelvarn-tables\" --json \"$data/path.rep\" - > /dev/full"
expect 1 "the standard output: cannot write it: Bad file descriptor" \
  sh -c "exec \"$bin/gelvarn-tables\" --json \"$data/path.rep\" - >&-"
mkdir "$work/fs"; ln -s /dev/full "$work/fs/p00001.inp"
expect 1 "$work/fs/p00001.inp: cannot write it: No space left on device" \
  "$bin/gelvarn-split" "$data/paths.inp" "$work/fs"
expect 1 "/dev/full: cannot write it: No space left on device" \
  "$bin/gelvarn-split" --join -o /dev/full "$data/path.rep"
expect 1 "the standard output: cannot write it: Bad file descriptor" \
  sh -c "exec \"$bin/gelvarn-split\" --join \"$data/path.rep\" >&-"

# A report cut mid-line is not joined: exit 3, naming it, with or without the check.
head -c 5000 "$data/path.rep" > "$work/cutmid.rep"
for check in "" --no-check; do
  expect 3 "$work/cutmid.rep: the report is cut short: its last line has no line end" \
    "$bin/gelvarn-split" --join $check "$data/path.rep" "$work/cutmid.rep"
done

# Bad values are named with their rule; a directory is named as one.
expect 1 "--parts 0: the number of decks must be a whole number of at least 1" \
  "$bin/gelvarn-split" --parts 0 "$data/paths.inp" "$work/bad"
expect 1 "--parts -2: the number of decks must be a whole number of at least 1" \
  "$bin/gelvarn-split" --parts -2 "$data/paths.inp" "$work/bad"
expect 1 "--parts 8: $data/paths.inp holds 7 problem(s); the number of decks must be from 1 to 7" \
  "$bin/gelvarn-split" --parts 8 "$data/paths.inp" "$work/bad"
expect 1 "-n ten: the number of problems in each deck must be a whole number of at least 1" \
  "$bin/gelvarn-split" -n ten "$data/paths.inp" "$work/bad"
[ ! -e "$work/bad" ] || fail "decks written after a bad value"
expect 1 "$data: is a directory, not a report" "$bin/gelvarn-tables" "$data" "$work/bad"
expect 1 "$work/none.thm: cannot read it: No such file or directory" \
  "$bin/gelvarn-tables" --data "$work/none.thm" "$data/path.rep" "$work/bad"
expect 1 "$data/path.rep: no SPECIES block" \
  "$bin/gelvarn-tables" --data "$data/path.rep" "$data/path.rep" "$work/bad"
expect 1 "--data needs a value: --data FILE; try --help" "$bin/gelvarn-tables" "$data/path.rep" "$work/bad" --data
expect 1 "$data: is a directory, not a file" "$bin/gelvarn-split" "$data" "$work/bad"

# Plots, when matplotlib is there (exit 77: skipped).
if [ -x "$bin/gelvarn-plot" ] && /usr/bin/python3 -c 'import matplotlib' 2>/dev/null; then
  "$bin/gelvarn-plot" "$work/t" -o "$work/p.png" > /dev/null || fail "plot png"
  "$bin/gelvarn-plot" "$data/path.rep" --problem 1 -o "$work/p.svg" > /dev/null || fail "plot svg"
  head -c 8 "$work/p.png" | od -c | grep -q 'P   N   G' || fail "not a PNG"
  grep -q '<svg' "$work/p.svg" || fail "not an SVG"
  if "$bin/gelvarn-plot" "$data/seawater.rep" -o "$work/n.png" 2>/dev/null; then
    fail "plot of a report without steps"
  fi
  # Errors: one line each, 1 for usage and files, 2 for input it cannot draw from.
  echo x > "$work/afile"
  expect 1 "$work/afile/p.png: cannot write it: Not a directory" \
    "$bin/gelvarn-plot" "$work/t" -o "$work/afile/p.png"
  ln -s /dev/full "$work/full.png"
  expect 1 "$work/full.png: cannot write it: No space left on device" \
    "$bin/gelvarn-plot" "$work/t" -o "$work/full.png"
  expect 1 "-o p.jpg: the picture file must end in .png, .svg or .pdf" "$bin/gelvarn-plot" "$work/t" -o p.jpg
  expect 1 "argument --problem: invalid int value: 'x'" "$bin/gelvarn-plot" "$work/t" --problem x
  expect 1 "the standard output: cannot write it: Bad file descriptor" \
    sh -c "exec \"$bin/gelvarn-plot\" \"$work/t\" -o \"$work/p2.svg\" >&-"
  mkdir "$work/bogus"; printf 'a,b\n1,2\n' > "$work/bogus/description.csv"
  expect 2 "$work/bogus/description.csv: not a table of gelvarn-tables (no column problem" \
    "$bin/gelvarn-plot" "$work/bogus" -o "$work/b.png"
  printf 'problem,problem_title,kind,number,ph\nx,T,step,1,7.0\n' > "$work/bogus/description.csv"
  expect 2 "$work/bogus/description.csv: row 2: the problem 'x' is not a whole number" \
    "$bin/gelvarn-plot" "$work/bogus" -o "$work/b.png"
  mkdir "$work/nothing"
  expect 2 "$work/nothing: no description.csv: not a directory of tables of gelvarn-tables" \
    "$bin/gelvarn-plot" "$work/nothing" -o "$work/b.png"
  expect 2 "$work/edited.rep:80: line 80 does not fit the layout" \
    "$bin/gelvarn-plot" "$work/edited.rep" -o "$work/b.png"
  expect 2 "the report has no reaction steps" "$bin/gelvarn-plot" "$data/seawater.rep" -o "$work/b.png"
  expect 1 "$work/t/d.png: is the input $work/t/description.csv (one file)" \
    sh -c "ln -s description.csv \"$work/t/d.png\" && exec \"$bin/gelvarn-plot\" \"$work/t\" -o \"$work/t/d.png\""
  echo "PASS"
else
  echo "PASS (plots skipped: no matplotlib)"
  exit 77
fi
