#!/bin/sh
# The command line of gelvarn-deck: the worked example through gelvarn and
# gelvarn-tables, exit statuses, messages, and nothing written on an error.
#   deck_cli_test.sh BINDIR SOURCEDIR
set -eu
bin=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
deck="$bin/tools/gelvarn-deck"

# The worked example: a deck, its manifest beside it, three warnings: the
# columns left out, the pe taken for two rows, and the iron and manganese
# those rows split by it.
cp "$src/examples/wells.csv" "$work/wells.csv"
(cd "$work" && "$deck" wells.csv -o wells.inp 2> warn.txt) || fail "wells.csv: exit $?"
[ "$(wc -l < "$work/warn.txt")" = 3 ] || fail "warnings: $(cat "$work/warn.txt")"
grep -q '^gelvarn-deck: warning: wells.csv: columns not recognised, left out: B "Date", C "Lab code"$' \
  "$work/warn.txt" || fail "warning of the unknown columns: $(cat "$work/warn.txt")"
grep -q '^gelvarn-deck: warning: wells.csv: rows 19, 21: Fe, Mn given as totals without pe or Eh: .* the assumed pe 4 (--pe)$' \
  "$work/warn.txt" || fail "warning of the assumed pe: $(cat "$work/warn.txt")"
[ "$(wc -l < "$work/wells.manifest.csv")" = 21 ] || fail "manifest: $(cat "$work/wells.manifest.csv")"
head -n 2 "$work/wells.manifest.csv" | tr -d '\r' | tail -n 1 | grep -qx '1,BH-01,2,' || fail "manifest row"
grep -q '^18,PW-2,19,"pe 4 assumed for Fe, Mn"' "$work/wells.manifest.csv" || fail "manifest warning"
# The deck as kept (element numbers and weights of the shipped data file).
cmp "$work/wells.inp" "$src/tests/tools/data/wells.inp" || fail "wells.inp differs from the kept deck"
# The same deck on the standard output.
(cd "$work" && "$deck" wells.csv 2>/dev/null) | cmp - "$work/wells.inp" || fail "stdout deck differs"
(cd "$work" && "$deck" wells.csv -o - 2>/dev/null) | cmp - "$work/wells.inp" || fail "-o - differs"
[ ! -e "$work/-.manifest.csv" ] || fail "-o - wrote a manifest named after it"

# gelvarn computes it; gelvarn-tables reads every sample back.
(cd "$work" && printf 'wells.inp\nwells.out\n' | "$bin/gelvarn" > console.txt) || fail "gelvarn: exit $?"
grep -q 'DONE!' "$work/console.txt" || fail "gelvarn console: $(cat "$work/console.txt")"
"$bin/tools/gelvarn-tables" "$work/wells.out" "$work/t" || fail "gelvarn-tables"
[ "$(grep -c ',solution,' "$work/t/description.csv")" = 20 ] || fail "description.csv"
[ "$(wc -l < "$work/t/messages.csv")" = 1 ] || fail "messages: $(cat "$work/t/messages.csv")"
grep -q '^1,BH-01,solution,' "$work/t/description.csv" || fail "problem title is not the sample id"
# The way back: one row per sample in summary.csv, keyed by its id.
[ "$(wc -l < "$work/t/summary.csv")" = 21 ] || fail "summary.csv: $(cat "$work/t/summary.csv")"
grep -q '^1,BH-01,solution,1,computed,7.2100,7.2515,11.8000,0.0092,-8.5332E-06,-0.067,-1.7944,,0.0278,' \
  "$work/t/summary.csv" || fail "summary.csv row of BH-01: $(head -n 2 "$work/t/summary.csv")"
sed -n 2p "$work/t/lookmin.csv" | tr -d '\r' | grep -q '^1,BH-01,solution,1,Calcite,.*,BH-01$' ||
  fail "lookmin.csv does not end in the sample id"

# A malformed cell: exit 2, its row and column named, nothing written.
printf 'Sample,pH,Ca (mg/L)\nW1,7.0,5\nW2,7.1,x\n' > "$work/bad.csv"
status=0; "$deck" "$work/bad.csv" -o "$work/bad.inp" 2> "$work/err" || status=$?
[ "$status" = 2 ] || fail "bad cell: exit $status"
grep -q "^gelvarn-deck: $work/bad.csv: row 3, column C (\"Ca (mg/L)\"): \"x\" is not a number\$" "$work/err" ||
  fail "bad cell message: $(cat "$work/err")"
[ ! -e "$work/bad.inp" ] && [ ! -e "$work/bad.manifest.csv" ] || fail "written despite an error"
[ -z "$(ls -A "$work" | grep '^\.')" ] || fail "temporary files left: $(ls -A "$work")"
# A row beyond the bound of a record (1 MiB): exit 2, the row and file
# named, no deck, no manifest, no temporary file left beside them.
mkdir "$work/long"
{ printf 'Sample,pH,Ca (mg/L)\nW1,7.0,5\nW2,7.0,'; head -c 1100000 /dev/zero | tr '\0' 5;
  printf '\nW3,7.0,5\n'; } > "$work/long/t.csv"
status=0; "$deck" "$work/long/t.csv" -o "$work/long/t.inp" 2> "$work/err" || status=$?
[ "$status" = 2 ] || fail "long row: exit $status"
grep -q "^gelvarn-deck: row 3 of $work/long/t.csv is longer than 1048576 bytes; is it a table?\$" \
  "$work/err" || fail "long row message: $(cat "$work/err")"
[ "$(ls -A "$work/long")" = t.csv ] || fail "long row left files: $(ls -A "$work/long")"
# NUL bytes are refused at once as no text; a device is named as one.
head -c 4096 /dev/zero > "$work/zero.csv"
status=0; timeout 10 "$deck" "$work/zero.csv" > "$work/zero.inp" 2> "$work/err" || status=$?
[ "$status" = 2 ] || fail "NUL bytes: exit $status"
grep -q 'line 1: a NUL byte: not a text table' "$work/err" || fail "NUL bytes: $(cat "$work/err")"
[ ! -s "$work/zero.inp" ] || fail "NUL bytes wrote a deck"
status=0; timeout 10 "$deck" /dev/zero > "$work/zero.inp" 2> "$work/err" || status=$?
[ "$status" = 1 ] || fail "/dev/zero: exit $status"
grep -q '/dev/zero: is a character device, not a table' "$work/err" || fail "/dev/zero: $(cat "$work/err")"
[ ! -s "$work/zero.inp" ] || fail "/dev/zero wrote a deck"
# A German export: ";" and decimal commas, found and said; the deck of
# --decimal-comma.
printf 'Probe;pH;Temp [C];Ca [mg/l]\nA;7,5;12,0;48,1\n' > "$work/de.csv"
"$deck" "$work/de.csv" -o "$work/de.inp" 2> "$work/err" || fail "decimal commas: exit $?"
grep -q 'warning: .*de.csv: decimal commas taken' "$work/err" || fail "decimal commas not said"
"$deck" --decimal-comma "$work/de.csv" 2>/dev/null | cmp - "$work/de.inp" || fail "decimal comma deck"

# ... unless bad rows are skipped.
"$deck" --skip-bad-rows "$work/bad.csv" -o "$work/bad.inp" 2> "$work/err" || fail "skip-bad-rows"
grep -q 'row 3 skipped' "$work/err" || fail "skipped row not named"
[ "$(grep -c '^END' "$work/bad.inp")" = 1 ] || fail "skip-bad-rows deck"

# --strict: an unknown column is an error.
printf 'Sample,pH,Notes\nW1,7.0,fine\n' > "$work/notes.csv"
status=0; "$deck" --strict "$work/notes.csv" > /dev/null 2>&1 || status=$?
[ "$status" = 2 ] || fail "strict: exit $status"
"$deck" "$work/notes.csv" > /dev/null 2>&1 || fail "not strict: an unknown column is a warning"

# Usage and file errors: exit 1.
status=0; "$deck" > /dev/null 2>&1 || status=$?; [ "$status" = 1 ] || fail "no table: exit $status"
status=0; "$deck" --frobnicate "$work/bad.csv" > /dev/null 2>&1 || status=$?
[ "$status" = 1 ] || fail "unknown option: exit $status"
status=0; "$deck" --deck-units furlongs "$work/notes.csv" > /dev/null 2>&1 || status=$?
[ "$status" = 1 ] || fail "bad --deck-units: exit $status"
status=0; "$deck" --data "$work/none.thm" "$work/notes.csv" > /dev/null 2>&1 || status=$?
[ "$status" = 1 ] || fail "missing data file: exit $status"
status=0; "$deck" "$work/wells.csv" -o "$work/wells.csv" 2> "$work/err" || status=$?
[ "$status" = 1 ] || fail "deck over the table: exit $status"
cmp -s "$work/wells.csv" "$src/examples/wells.csv" || fail "the table was overwritten"

# A data file named with --data: its numbers and weights go into the cards
# (40.0625, a weight exact in 4 bytes, for a round 1.0).
printf 'ELEMENTS\nCa         9      40.0625\n           0\nEND\n' > "$work/my.thm"
printf 'Sample,pH,Ca (mg/L)\nW1,7.0,40.0625\n' > "$work/ca.csv"
"$deck" --data "$work/my.thm" "$work/ca.csv" 2>/dev/null | grep -q '^   9        1.0$' ||
  fail "--data: $("$deck" --data "$work/my.thm" "$work/ca.csv" 2>&1)"
echo "PASS"
