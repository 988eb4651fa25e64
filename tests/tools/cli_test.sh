#!/bin/sh
# The command lines of gelvarn-tables and gelvarn-split: exit status, files
# written and messages, on the hand-laid reports and small decks of data/.
#   cli_test.sh BINDIR DATADIR
set -eu
bin=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Tables of a whole report: every table, exit 0.
"$bin/gelvarn-tables" "$data/path.rep" "$work/t" || fail "tables of path.rep"
for f in run problems description steps totals species sums lookmin phases reaction messages; do
  [ -s "$work/t/$f.csv" ] || fail "no $f.csv"
done
grep -q '^1,CALCITE TO ITS BOUNDARY BY CO2,step,1,CALCITE,0.000000E+00,' "$work/t/phases.csv" ||
  fail "phases.csv lacks the boundary mineral"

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
grep -q ',truncated,' "$work/c/run.csv" || fail "cut report: run.csv $(cat "$work/c/run.csv")"

# A stopped run: exit 0, run.csv says stopped.
"$bin/gelvarn-tables" "$data/stop200.rep" "$work/s" 2>/dev/null || fail "stop200"
grep -q ',stopped,' "$work/s/run.csv" || fail "stop200: run.csv"

# Splitting: a deck of independent problems, one deck each, and a manifest.
"$bin/gelvarn-split" "$data/paths.inp" "$work/d" 2>/dev/null || fail "split paths.inp"
[ "$(ls "$work/d"/p*.inp | wc -l)" = 7 ] || fail "split: $(ls "$work/d")"
cat "$work/d"/p*.inp | cmp - "$data/paths.inp" || fail "decks do not make up the input file"
grep -q '^7,p00007.inp,p00007.out,7,7,' "$work/d/manifest.csv" || fail "manifest"

# A deck with a dependency is refused, naming the problem.
printf 'A\n0000000000 0 0          0.\nSUMS\nDIC         1\n  15\n           0\nEND\nB\n0000000000 0 0          0.\nEND\n' > "$work/dep.inp"
status=0; "$bin/gelvarn-split" "$work/dep.inp" "$work/x" 2> "$work/err" || status=$?
[ "$status" = 2 ] || fail "dependent deck: exit $status"
grep -q 'problem 2 ("B") depends on problem 1 ("A")' "$work/err" || fail "refusal: $(cat "$work/err")"
[ ! -e "$work/x" ] || fail "decks written for a refused split"
"$bin/gelvarn-split" --keep-together "$work/dep.inp" "$work/x" 2>/dev/null || fail "keep-together"
[ "$(ls "$work/x"/p*.inp | wc -l)" = 1 ] || fail "keep-together: one deck"

# Plots, when matplotlib is there (exit 77: skipped).
if [ -x "$bin/gelvarn-plot" ] && /usr/bin/python3 -c 'import matplotlib' 2>/dev/null; then
  "$bin/gelvarn-plot" "$work/t" -o "$work/p.png" > /dev/null || fail "plot png"
  "$bin/gelvarn-plot" "$data/path.rep" --problem 1 -o "$work/p.svg" > /dev/null || fail "plot svg"
  head -c 8 "$work/p.png" | od -c | grep -q 'P   N   G' || fail "not a PNG"
  grep -q '<svg' "$work/p.svg" || fail "not an SVG"
  if "$bin/gelvarn-plot" "$data/seawater.rep" -o "$work/n.png" 2>/dev/null; then
    fail "plot of a report without steps"
  fi
  echo "PASS"
else
  echo "PASS (plots skipped: no matplotlib)"
  exit 77
fi
