#!/bin/sh
# thmcheck on the shipped data files: no error, and the two hold the same
# elements and species.  A copy of the mine-water file with one species
# constant changed must be refused as drifted from GELVARN.THM.
#   thmcheck_test.sh PYTHON SOURCE_DIR SCRATCH_DIR
set -u
py=$1 src=$2 dir=$3
rm -rf "$dir" && mkdir -p "$dir" || exit 1
cd "$src" || exit 1
"$py" thermo/thmcheck.py GELVARN.THM GELVARN-MINE.THM >"$dir/shipped.txt" 2>&1 || {
  cat "$dir/shipped.txt"; echo "thmcheck finds errors in the shipped data files"; exit 1; }
grep -q "GELVARN-MINE.THM: the same elements and species as GELVARN.THM" "$dir/shipped.txt" || {
  cat "$dir/shipped.txt"; echo "thmcheck did not compare the two files"; exit 1; }
# ZnOH+ (species 151) given another log K in the copy only
sed '0,/^    -8.960/s//    -8.970/' GELVARN-MINE.THM >"$dir/DRIFTED.THM"
if "$py" thermo/thmcheck.py GELVARN.THM "$dir/DRIFTED.THM" >"$dir/drifted.txt" 2>&1; then
  cat "$dir/drifted.txt"; echo "a drifted species was not found"; exit 1
fi
grep -q "species 151 differs from GELVARN.THM" "$dir/drifted.txt" || {
  cat "$dir/drifted.txt"; echo "the drifted species is not named"; exit 1; }
exit 0
