#!/bin/sh
# A deck of 1000 analyses (or N) with one bad sample, run whole with -k,
# and cut by gelvarn-split, each deck run with -k and the reports joined:
# the joined report is the whole run's byte for byte, its failed problem
# numbered as the whole run numbers it, its end line once.  The join refuses reports out
# of the manifest's order, a report missing, a report of another deck, and a
# report cut at a line end.  gelvarn-tables reads no report cut at a line
# end as complete.
#   join_test.sh BUILDDIR [N]
# CTest runs it with 1000 analyses (7 s); the long run by hand takes N =
# 10000 (15 s on 15 cores, most of it the 10 000 runs of one deck each).
set -eu
bin=$1
N=${2:-1000}
bad=$((N / 2))
title=$(printf 'WELL %06d' "$bad")
half=$((bad - 1))                   # -n $half: decks 1..half, half+1..2*half, the rest
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
gelvarn="$bin/gelvarn" split="$bin/tools/gelvarn-split" tables="$bin/tools/gelvarn-tables"
cd "$work"

# Sample N/2 at pH 1.0 (columns 11-20 of its SOLUTION card): the
# calculation fails, and -k passes over it.
"$bin/tools/gelvarn-gendeck" -n "$N" --seed 24 -o clean.inp
awk -v t="$title" '$0 == t { n++ } n == 2 && card == 0 && /^ *[0-9]+ +[0-9]+ +[0-9]+ / {
       $0 = substr($0, 1, 10) "       1.0" substr($0, 21); card = 1 }
     { print }' clean.inp > whole.inp
cmp -s clean.inp whole.inp && fail "the bad sample was not written"
status=0; "$gelvarn" -q -k whole.inp whole.out 2> whole.err || status=$?
[ "$status" = 3 ] || fail "gelvarn -k whole.inp: exit $status, not 3: $(cat whole.err)"
grep -q "^ \*\*\*\*\* PROBLEM $bad FAILED; THE RUN KEEPS GOING" whole.out || fail "problem $bad did not fail"
[ "$(tail -n 1 whole.out)" = " END OF THE INPUT FILE: THE RUN IS COMPLETE." ] || fail "whole.out: no end line"

for how in "--parts 15" "-n $((N / 10))" "-n $half"; do
  rm -rf parts
  # shellcheck disable=SC2086
  "$split" $how whole.inp parts 2> /dev/null || fail "gelvarn-split $how: exit $?"
  for deck in parts/p*.inp; do
    status=0; (cd parts && "$gelvarn" -q -k "${deck#parts/}" "$(basename "$deck" .inp).out") 2> /dev/null || status=$?
    [ "$status" = 0 ] || [ "$status" = 3 ] || fail "gelvarn -k $deck: exit $status"
  done
  "$split" --join -o joined.out parts/p*.out || fail "gelvarn-split --join ($how): exit $?"
  cmp whole.out joined.out || fail "$how: the joined report is not that of the whole run"
  [ "$(grep -c 'END OF THE INPUT FILE' joined.out)" = 1 ] || fail "$how: not one end line"
  "$split" --join --no-check -o joined.out parts/p*.out || fail "--no-check ($how): exit $?"
  cmp whole.out joined.out || fail "$how --no-check: the joined report is not that of the whole run"
done

# One deck per problem: N reports, joined with at most 64 files open.
rm -rf one
"$split" whole.inp one 2> /dev/null || fail "gelvarn-split whole.inp one: exit $?"
(cd one && ls p*.inp | xargs -P 8 -n 1 sh -c '"$0" -q -k "$1" "${1%.inp}.out" 2> /dev/null; [ $? -le 3 ]' "$gelvarn") ||
  fail "the runs of one deck per problem"
(ulimit -n 64 && cd one && "$split" --join -o ../joined.out p*.out) || fail "join of $N reports: exit $?"
cmp whole.out joined.out || fail "one deck per problem: the joined report is not that of the whole run"

expect() {  # expect STATUS TEXT COMMAND...: exit status and the one line of standard error
  want=$1; text=$2; shift 2
  status=0; "$@" > /dev/null 2> err || status=$?
  [ "$status" = "$want" ] || fail "$*: exit $status, not $want: $(cat err)"
  grep -qF "$text" err || fail "$*: $(cat err)"
}
# parts/ holds the decks of -n $half: p00001, p00002 and p00003 (the last two problems).
expect 2 "parts/p00002.out: is the report of deck 2 of parts/manifest.csv, but stands in place 1" \
  "$split" --join -o j.out parts/p00002.out parts/p00001.out parts/p00003.out
expect 2 "parts/manifest.csv lists 3 decks, but 2 report(s) are given: the report of deck 3 (p00003.out) is missing" \
  "$split" --join -o j.out parts/p00001.out parts/p00002.out
cp parts/p00003.out keep.out
cp parts/p00001.out parts/p00003.out
expect 2 "parts/p00003.out: holds $half problem(s), but its deck (parts/manifest.csv) holds problems $((2 * half + 1)) to $N" \
  "$split" --join -o j.out parts/p00001.out parts/p00002.out parts/p00003.out
cp keep.out parts/p00003.out
# A device is no report (/dev/zero would never end); a pipe is one.
expect 1 "gelvarn-split: /dev/zero: is a character device, not a report" "$split" --join -o j.out /dev/zero
cat parts/p00003.out | "$split" --join -o j.out /dev/stdin 2> /dev/null || fail "a report from a pipe: exit $?"
cmp j.out parts/p00003.out || fail "a report from a pipe is not copied whole"
rm j.out
# A report cut at a line end (a kill between two problems) is cut short.
head -n 10000 parts/p00002.out > cut.out && mv cut.out parts/p00002.out
expect 3 "parts/p00002.out:10000: the report is incomplete: it ends at line 10000" \
  "$split" --join -o j.out parts/p00001.out parts/p00002.out parts/p00003.out
[ ! -e j.out ] || fail "a joined report written from a report cut short"

# A report of a few problems, one failed, cut at every line end: only the
# whole is complete (exit 0, run.csv "complete"); a cut is "incomplete"
# (exit 3), or, cut inside a message, a run that "stopped".
head -n 40 whole.inp > five.inp
sed -n "/^$title\$/,/^END\$/p" whole.inp >> five.inp   # the bad sample
"$gelvarn" -q -k five.inp five.out 2> /dev/null || true
grep -q 'PROBLEM 6 FAILED' five.out || fail "five.out: the bad sample did not fail"
lines=$(wc -l < five.out)
n=1
while [ "$n" -le "$lines" ]; do
  head -n "$n" five.out > cut.rep
  status=0; "$tables" cut.rep t > /dev/null 2>&1 || status=$?
  run=$(sed -n 2p t/run.csv 2> /dev/null || true)
  case "$status,$run" in
    0,*",complete,"*) [ "$n" = "$lines" ] || fail "cut after line $n of $lines: complete" ;;
    3,*",incomplete,"*|0,*",stopped,"*) [ "$n" != "$lines" ] || fail "the whole report: exit $status, $run" ;;
    *) fail "cut after line $n: exit $status, run.csv: $run" ;;
  esac
  rm -rf t
  n=$((n + 1))
done
echo PASS
