#!/bin/sh
# The job array of tools/cluster on the stand-in sbatch-local, which runs the
# array's tasks here one after another (SLURM_ARRAY_TASK_ID set in a loop):
#   - a deck of 300 analyses in 4 tasks: the joined report is the report of
#     the whole deck run at once, byte for byte, and every task says 0;
#   - a table with one water no calculation holds, in 3 tasks: its task says
#     3 (-k passed it over), the join ends with 3 and its report is the
#     single -k run's (the line that numbers the failed problem aside);
#   - a task whose program dies (killed): the join names it and joins nothing.
# Arguments: the source tree, the program, gelvarn-split, gelvarn-deck.
set -u
src=$(realpath "$1") exe=$(realpath "$2") split=$(realpath "$3") deck=$(realpath "$4")
thm="$src/GELVARN.THM"
array="$src/tools/cluster/gelvarn-array"
t=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$t"' EXIT
fails=0
check() {  # check WHAT CONDITION...
  what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; fails=$((fails + 1)); fi
}
export SBATCH="$src/tools/cluster/sbatch-local" GELVARN="$exe" GELVARN_SPLIT="$split"

# 1. A deck of independent analyses.
"$src/tools/sheets/gelvarn-gendeck" -n 300 --thm "$thm" -o "$t/w.inp"
"$exe" -d "$thm" "$t/w.inp" "$t/w.out" 2>/dev/null
"$array" -d "$thm" "$t/w.inp" 4 "$t/d1" > "$t/d1.txt" 2>&1
check "the array is submitted" grep -q '^gelvarn-array: 4 tasks: job 1001; the join: job 1002' "$t/d1.txt"
check "every task ends with 0" test "$(cat "$t"/d1/p*.status | tr -d '\n')" = 0000
check "the tasks ran p00001 to p00004, the join after them" \
  test "$(cut -d' ' -f1 "$t/d1/.sbatch-local-status" | tr '\n' ' ')" = "1001_1 1001_2 1001_3 1001_4 1002 "
check "the joined report is the single run's" cmp -s "$t/w.out" "$t/d1/joined.out"

# 2. One water that fails, passed over with -k.
{
  echo 'Sample,pH,Ca [mg/L],Cl [mg/L],Na [mg/L],SO4 [mg/L],Eh [mV]'
  for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
    if [ "$i" = 7 ]; then echo "S$i,1.0,40,71,46,900000,400"; else echo "S$i,7.$i,40,71,46,20,400"; fi
  done
} > "$t/k.csv"
"$deck" --data "$thm" "$t/k.csv" -o "$t/k.inp" 2>/dev/null
"$exe" -k -d "$thm" "$t/k.inp" "$t/k.out" 2>/dev/null
check "the single run passes over the failed water (status 3)" test $? -eq 3
"$array" -d "$thm" "$t/k.inp" 3 "$t/d2" > /dev/null 2>&1
check "the failed water's task says 3" test "$(cat "$t"/d2/p*.status | tr -d '\n')" = 030
check "the tasks end with 0 for Slurm, the join with 3" \
  test "$(tr '\n' ' ' < "$t/d2/.sbatch-local-status")" = "1001_1 0 1001_2 0 1001_3 0 1002 3 "
check "the joined -k report is the single -k run's" cmp -s "$t/k.out" "$t/d2/joined.out"

# 3. A task that dies: the join names it and writes nothing.
cat > "$t/dies" <<EOS
#!/bin/sh
case "\$*" in *p00002.inp*) kill -9 \$\$ ;; esac
exec "$exe" "\$@"
EOS
chmod +x "$t/dies"
GELVARN="$t/dies" "$array" -d "$thm" "$t/w.inp" 3 "$t/d3" > /dev/null 2>&1
check "the killed task's status is 137" test "$(cat "$t/d3/p00002.status")" = 137
check "the join names it and fails" grep -q '^1002 1$' "$t/d3/.sbatch-local-status"
check "its message" grep -q 'tasks that did not end with a whole report (task(status)): 2(137); nothing joined' "$t/d3/slurm-1002.txt"
check "nothing is joined" test ! -e "$t/d3/joined.out"

[ "$fails" -eq 0 ] || { echo "$fails check(s) failed"; exit 1; }
