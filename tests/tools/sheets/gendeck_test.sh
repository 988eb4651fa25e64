#!/bin/sh
# gelvarn-gendeck as the build leaves it in build/tools/: it finds the data
# file from any directory, the same seed gives the same deck, gelvarn
# computes the deck, and its errors are one line with exit status 1.
#   gendeck_test.sh BUILDDIR
set -eu
bin=$1
gen="$bin/tools/gelvarn-gendeck"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
[ -x "$gen" ] || fail "no $gen"

# From a directory without GELVARN.THM: the source tree's data file.
(cd "$work" && env -u GELVARN_THM "$gen" -n 5 -o five.inp) || fail "gendeck -n 5: exit $?"
[ "$(grep -c '^END$' "$work/five.inp")" = 5 ] || fail "five.inp: not 5 problems"
(cd "$work" && env -u GELVARN_THM "$gen" -n 5) | cmp - "$work/five.inp" || fail "stdout differs from -o"
(cd "$work" && "$gen" -n 5 --seed 2) | cmp -s - "$work/five.inp" && fail "another seed, the same deck"
(cd "$work" && "$bin/gelvarn" -q five.inp five.out) || fail "gelvarn five.inp: exit $?"
[ "$(grep -c 'DESCRIPTION OF SOLUTION' "$work/five.out")" = 5 ] || fail "five.out: not 5 solutions"

expect() {  # expect STATUS TEXT COMMAND...: exit status and the one line of standard error
  want=$1; text=$2; shift 2
  status=0; "$@" > /dev/null 2> "$work/err" || status=$?
  [ "$status" = "$want" ] || fail "$*: exit $status, not $want"
  [ "$(wc -l < "$work/err")" = 1 ] || fail "$*: $(cat "$work/err")"
  grep -qF "gelvarn-gendeck: $text" "$work/err" || fail "$*: $(cat "$work/err")"
}
expect 1 "-n 0: the number of analyses must be at least 1" "$gen" -n 0
expect 1 "$work/none/x.inp: cannot write it: No such file or directory" "$gen" -n 1 -o "$work/none/x.inp"
expect 1 "the standard output: cannot write it: No space left on device" sh -c "exec \"$gen\" -n 1 > /dev/full"
printf 'ELEMENTS\nCa         4\n' > "$work/few.thm"
expect 1 "$work/few.thm: the ELEMENTS block names no Mg, Na, K, Cl, S, C" "$gen" --thm "$work/few.thm"
expect 1 "$work/nothing.thm: cannot read it: No such file or directory" "$gen" --thm "$work/nothing.thm"
echo PASS
