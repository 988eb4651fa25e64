#!/bin/bash
# The measurement run of the random-water kit (not part of CI): writes N
# waters of each family with gelvarn_kit, runs gelvarn on each deck as a
# batch user does (the two file names piped to the console, nothing more),
# and counts how each run ended.  From the top of the source tree:
#
#   tests/kit/measure.sh                  1000 waters a family, build/
#   N=10000 J=4 BUILD=build tests/kit/measure.sh
#   FAMILIES="b d" FIRST=5000 tests/kit/measure.sh
#   FAMILIES="m n p" tests/kit/measure.sh   the mine waters, with GELVARN-MINE.THM
#
# Per family it prints the count of waters that converged (exit status 0,
# DONE! on the console), how many of them needed the rescue, and the
# failures by kind; the decks that failed are listed in $OUT/failed.txt.
# "outside-water" counts the waters that the run refused because their
# equilibrium lies outside the stability field of water: a pe drawn inside
# the field at the pH given can lie outside it at the pH that the charge
# balance needs (family b), or at the pH a step reaches.  "ok-beyond-field"
# and "rescued-beyond-field" count among the converged: their report warns
# that dissolved O2 or H2 lies above 1 atm, beyond the field of water.
# "beyond-activity" counts the failed waters whose closest state lies at an
# ionic strength above 1, beyond the range of the activity equations
# (melanterite dissolving to saturation, family p).
set -euo pipefail

SRC=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-build}
case $BUILD in /*) ;; *) BUILD=$SRC/$BUILD ;; esac
N=${N:-1000}
J=${J:-4}
FIRST=${FIRST:-0}
FAMILIES=${FAMILIES:-"a b c d"}
OUT=${OUT:-$(mktemp -d /tmp/gelvarn-kit-XXXXXX)}
mkdir -p "$OUT"
GELVARN=$BUILD/gelvarn
KIT=$BUILD/tests/kit/gelvarn_kit
[ -x "$GELVARN" ] && [ -x "$KIT" ] || { echo "build gelvarn and gelvarn_kit in $BUILD first"; exit 2; }

# One deck: its own directory, the two names on the console, then the
# outcome as one word.
run_one() {
  local deck=$1 dir=${1%.inp}.run thm=$SRC/GELVARN.THM
  case $(basename "$deck") in [mnp]*) thm=$SRC/GELVARN-MINE.THM ;; esac
  mkdir -p "$dir"
  cp "$deck" "$dir/w.inp"
  local status=0
  (cd "$dir" && printf 'w.inp\nw.rep\n' | GELVARN_THM=$thm timeout 60 "$GELVARN" >con.txt 2>&1) || status=$?
  local kind
  if [ $status -eq 0 ] && grep -q 'DONE!' "$dir/con.txt"; then
    if grep -q 'ITERATIONS OF THE RESCUE' "$dir/w.rep"; then kind=rescued; else kind=ok; fi
    # Converged, with dissolved O2 or H2 above 1 atm: the warning says so.
    if grep -q -E 'DISSOLVED (O2|H2) AT A FUGACITY' "$dir/w.rep"; then kind=$kind-beyond-field; fi
  elif [ $status -eq 124 ]; then kind=timeout
  elif grep -q 'BEFORE A FILE NAME FOR UNIT 20' "$dir/con.txt"; then kind=unit20-question
  elif grep -q 'OUTSIDE THE STABILITY FIELD OF WATER' "$dir/con.txt"; then kind=outside-water
  elif grep -q 'FAR BEYOND THE RANGE OF THE ACTIVITY EQUATIONS' "$dir/con.txt"; then kind=beyond-activity
  elif grep -q 'TERMINATED AT 200 ITERATIONS' "$dir/w.rep"; then kind=iteration-limit
  elif grep -q 'PHASE RULE' "$dir/con.txt" "$dir/w.rep" "$dir"/*.lst 2>/dev/null; then kind=phase-rule
  elif grep -q 'NOT A FINITE NUMBER' "$dir/con.txt" "$dir/w.rep"; then kind=not-finite
  else kind=other; fi
  echo "$kind $deck"
  [ "$kind" = ok ] && rm -rf "$dir"
  return 0
}
export -f run_one
export GELVARN SRC

echo "kit of $N waters a family from number $FIRST; decks and runs in $OUT"
: >"$OUT/failed.txt"
for fam in $FAMILIES; do
  mkdir -p "$OUT/$fam"
  thm=GELVARN.THM
  case $fam in [mnp]) thm=GELVARN-MINE.THM ;; esac
  "$KIT" "$SRC/$thm" "$fam" "$FIRST" "$N" "$OUT/$fam"
  ls "$OUT/$fam"/*.inp | xargs -P "$J" -n 1 bash -c 'run_one "$0"' >"$OUT/$fam.txt"
  grep -v -E '^(ok|rescued)(-beyond-field)? ' "$OUT/$fam.txt" >>"$OUT/failed.txt" || true
  awk -v fam="$fam" -v n="$N" '
    { count[$1]++ }
    END {
      good = count["ok"] + count["rescued"] + count["ok-beyond-field"] + count["rescued-beyond-field"]
      printf "family %s: %d of %d converged (%.2f %%), %d of them rescued, %d warned beyond the field of water;", fam, good, n, 100 * good / n, count["rescued"] + count["rescued-beyond-field"], count["ok-beyond-field"] + count["rescued-beyond-field"]
      for (k in count) if (k !~ /^(ok|rescued)(-beyond-field)?$/) printf " %s %d", k, count[k]
      printf "\n"
    }' "$OUT/$fam.txt"
done
