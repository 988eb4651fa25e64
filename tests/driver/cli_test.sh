#!/bin/sh
# The program itself as a shell runs it: standard output and standard
# error kept apart, the exit statuses, the environment, and the dialog.
#   cli_test.sh GELVARN SOURCE_DIR
set -eu
g=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }

"$g" --help > out 2> err || fail "--help: status $?"
head -n 1 out | grep -qx 'Usage: gelvarn \[OPTIONS\] INPUT \[REPORT\]' || fail "--help: $(head -n 1 out)"
[ ! -s err ] || fail "--help wrote to standard error"

status=0; "$g" --help > /dev/full 2> err || status=$?
[ "$status" = 1 ] || fail "--help to a full device: status $status"
grep -q 'cannot write to standard output: No space left on device' err || fail "--help: $(cat err)"

"$g" -V > out 2> err || fail "-V: status $?"
grep -qx "data file: $src/GELVARN.THM" out || fail "-V names $(cat out)"

status=0; "$g" --frobnicate deck.inp > out 2> err || status=$?
[ "$status" = 64 ] || fail "bad option: status $status"
[ ! -s out ] || fail "bad option wrote to standard output"
grep -qx 'gelvarn: unknown option --frobnicate; try --help' err || fail "bad option: $(cat err)"

cp "$src/examples/river.inp" .
"$g" river.inp > out 2> err || fail "river: status $?"
cmp river.out "$src/examples/river.out" || fail "river.out differs"
[ ! -s out ] || fail "argument mode wrote to standard output"
[ "$(cat err)" = " DONE!" ] || fail "standard error: $(cat err)"

"$g" -q river.inp - > out 2> err || fail "report on stdout: status $?"
cmp out "$src/examples/river.out" || fail "the report on standard output differs"
[ ! -s err ] || fail "-q: $(cat err)"

status=0; GELVARN_THM=$work/none.thm "$g" river.inp x.out 2> err || status=$?
[ "$status" = 1 ] || fail "GELVARN_THM missing: status $status"
grep -q "none.thm NAMED BY GELVARN_THM CANNOT BE READ" err || fail "GELVARN_THM: $(cat err)"
GELVARN_THM=$src/GELVARN.THM "$g" -V | grep -qx "data file: $src/GELVARN.THM" || fail "GELVARN_THM -V"

printf 'river.inp\ndialog.out\n' | "$g" > out 2> err || fail "dialog: status $?"
cmp dialog.out "$src/examples/river.out" || fail "the dialog's report differs"
tail -n 1 out | grep -qx 'Stop - Program terminated.' || fail "dialog: $(tail -n 1 out)"
grep -q 'What is the input filename?' out || fail "dialog: no prompt"
echo PASS
