#!/bin/sh
# The manual pages: each page formats without a warning, names the project's
# version, and every option of a program's --help (written from its table of
# options) is an entry of its page.
#   man_test.sh BUILDDIR SOURCEDIR VERSION
set -eu
build=$1
src=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

if command -v groff > /dev/null; then
  lint() { groff -man -Tutf8 -ww -z "$1"; }
elif command -v mandoc > /dev/null; then
  lint() { mandoc -T lint -W warning "$1"; }
elif command -v man > /dev/null; then
  lint() { man -l --warnings "$1" > /dev/null; }
else
  echo "SKIP: no groff, mandoc or man to format the pages with"
  exit 77
fi

for prog in gelvarn gelvarn-deck gelvarn-tables gelvarn-split gelvarn-gendeck gelvarn-inverse; do
  if [ "$prog" = gelvarn ]; then page=$src/docs/gelvarn.1 exe=$build/gelvarn
  else page=$src/docs/man/$prog.1 exe=$build/tools/$prog; fi
  [ -f "$page" ] || fail "no manual page $page"
  # gelvarn-inverse is built only where GLPK is found.
  if [ "$prog" = gelvarn-inverse ] && [ ! -x "$exe" ]; then continue; fi
  [ "$prog" = gelvarn ] || grep -q "^\.TH .* \"gelvarn $version\"" "$page" ||
    fail "$page: its .TH line does not give gelvarn $version (project() VERSION)"
  lint "$page" > "$work/lint" 2>&1 || fail "$page: $(cat "$work/lint")"
  [ ! -s "$work/lint" ] || fail "$page: $(cat "$work/lint")"
  "$exe" --help > "$work/help" || fail "$prog --help: exit $?"
  # The options of the help: the words that begin with - before its text column.
  sed -n 's/^  \(-[^ ].*\)$/\1/p' "$work/help" | sed 's/   .*//' | tr ',' ' ' | tr ' ' '\n' |
    grep -E '^--?[A-Za-z]' | sort -u > "$work/options"
  [ "$(wc -l < "$work/options")" -ge 3 ] || fail "$prog: options not found in --help: $(cat "$work/help")"
  sed 's/\\-/-/g' "$page" | grep '^\.\(B\|BR\|BI\|IP\|TP\)' > "$work/entries"
  while read -r opt; do
    grep -qE "(^\.[A-Z]+ |[ \"])$opt([ \",]|\$)" "$work/entries" ||
      fail "$prog: option $opt of --help is not in $page"
  done < "$work/options"
done
echo PASS
