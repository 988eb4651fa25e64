#!/bin/bash
# Runs every benchmark of GELVARN and checks the figures against the budgets
# of docs/PERFORMANCE.md.  From the top of the source tree:
#
#   bench/run.sh                 build (Release), then every measurement
#   BUILD=dir bench/run.sh       another build directory (default build-release)
#   CPU=3 bench/run.sh           the core the runs are pinned to (default 1)
#   LARGE=1 bench/run.sh         also the peak memory of a 100 000-analysis deck
#   QUICK=1 bench/run.sh         one repetition of the benchmarks, no callgrind
#   PYTHON=1 bench/run.sh        also the Python module against the command line
#
# Needs cmake, a C++20 compiler and Google Benchmark (Debian: libbenchmark-dev);
# uses hyperfine, valgrind and /usr/bin/time when they are there, and python3
# for the summary.  Results go to $BUILD/bench-results/.
set -euo pipefail

SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-build-release}
case $BUILD in /*) ;; *) BUILD=$SRC/$BUILD ;; esac
CPU=${CPU:-1}
OUT=$BUILD/bench-results
PIN=()
if command -v taskset >/dev/null; then PIN=(taskset -c "$CPU"); fi

echo "== build ($BUILD)"
# The configuration of the bench preset (CMakePresets.json), in $BUILD.
cmake -S "$SRC" --preset bench -B "$BUILD" >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target gelvarn gelvarn_bench >/dev/null
GELVARN=$BUILD/gelvarn
BENCH=$BUILD/bench/gelvarn_bench

rm -rf "$OUT"
mkdir -p "$OUT/decks"
cd "$OUT/decks"
cp "$SRC/examples/seawater.inp" "$SRC/bench/path50.inp" .
"$BENCH" --write-analyses 100 analyses-100.inp
"$BENCH" --write-analyses 10000 analyses-10000.inp

echo "== the machine"
{ lscpu; echo; uname -a; echo; "${CXX:-c++}" --version | head -1; } >"$OUT/machine.txt" 2>&1 || true
grep -E 'Model name|^CPU\(s\)|MHz' "$OUT/machine.txt" || true

echo "== benchmarks (pinned to core $CPU)"
REPS=3
[ "${QUICK:-0}" = 1 ] && REPS=1
"${PIN[@]}" "$BENCH" --benchmark_repetitions=$REPS --benchmark_report_aggregates_only=$([ $REPS -gt 1 ] && echo true || echo false) \
  --benchmark_out="$OUT/bench.json" --benchmark_out_format=json | tee "$OUT/bench.txt"

echo "== the seawater example as a user runs it: process start to report on disk"
printf 'seawater.inp\nseawater.out\n' >seawater.ans
if command -v hyperfine >/dev/null; then
  "${PIN[@]}" hyperfine --warmup 20 --runs 300 --prepare 'rm -f seawater.out' \
    --export-json "$OUT/process.json" "$GELVARN < seawater.ans > /dev/null" | tee "$OUT/process.txt"
else
  n=300
  t0=$(date +%s%N)
  for _ in $(seq $n); do rm -f seawater.out; "${PIN[@]}" "$GELVARN" <seawater.ans >/dev/null; done
  t1=$(date +%s%N)
  echo "mean $(( (t1 - t0) / n / 1000 )) us per run (a loop of $n runs, rm included)" | tee "$OUT/process.txt"
fi

echo "== peak resident memory (/usr/bin/time -v)"
: >"$OUT/rss.txt"
sizes="100 10000"
if [ "${LARGE:-0}" = 1 ]; then "$BENCH" --write-analyses 100000 analyses-100000.inp; sizes="$sizes 100000"; fi
for n in $sizes; do
  printf 'analyses-%s.inp\nanalyses-%s.out\n' "$n" "$n" >a.ans
  if [ ! -x /usr/bin/time ]; then echo "no /usr/bin/time (Debian: time): peak memory not measured"; break; fi
  "${PIN[@]}" /usr/bin/time -v "$GELVARN" <a.ans >/dev/null 2>time.txt
  rss=$(awk -F: '/Maximum resident/ {gsub(/ /,"",$2); print $2}' time.txt)
  wall=$(awk '/Elapsed/ {print $NF}' time.txt)
  echo "analyses $n: peak RSS ${rss} kB, wall $wall, report $(stat -c %s "analyses-$n.out") bytes" | tee -a "$OUT/rss.txt"
  rm -f "analyses-$n.out"
done

if [ "${QUICK:-0}" != 1 ] && command -v valgrind >/dev/null; then
  echo "== callgrind: instructions per iteration against the floating-point work"
  : >"$OUT/ratio.txt"
  for d in seawater analyses-100 path50; do
    printf '%s.inp\n%s.out\n' "$d" "$d" >c.ans
    valgrind --tool=callgrind --toggle-collect='MODEL(State&)' --callgrind-out-file="$OUT/cg.$d.model" \
      "$GELVARN" <c.ans >/dev/null 2>/dev/null
    "$BENCH" --work "$d.inp" >"$OUT/work.$d.txt"
    { echo "-- $d"; python3 "$SRC/bench/ratio.py" "$OUT/cg.$d.model" "$OUT/work.$d.txt"; echo; } | tee -a "$OUT/ratio.txt"
  done
  echo "== format texts parsed per run (calls of gelvarn::format in whole runs)"
  : >"$OUT/formats.txt"
  "$BENCH" --write-analyses 1 analyses-1.inp
  for d in analyses-1 analyses-100 seawater path50; do
    printf '%s.inp\n%s.out\n' "$d" "$d" >c.ans
    valgrind --tool=callgrind --callgrind-out-file="$OUT/cg.$d.full" "$GELVARN" <c.ans >/dev/null 2>/dev/null
    python3 - "$OUT/cg.$d.full" "$d" "$SRC/bench" <<'EOF' | tee -a "$OUT/formats.txt"
import sys
sys.path.insert(0, sys.argv[3])
import ratio
total, edges, _ = ratio.parse_callgrind(sys.argv[1])
calls = sum(c for a, b, c, i in edges if b.startswith("gelvarn::format(") and not a.startswith("gelvarn::format("))
print(f"{sys.argv[2]}: {calls} format texts parsed, {total} instructions in the whole run")
EOF
  done
fi

if [ "${PYTHON:-0}" = 1 ]; then
  echo "== the Python module against the command line (bench/python.py)"
  cmake --build "$BUILD" -j"$(nproc)" --target gelvarn_python gelvarn-deck gelvarn-tables >/dev/null
  /usr/bin/python3 "$SRC/bench/python.py" "$BUILD" 10000 | tee "$OUT/python.txt"
fi

echo "== budgets"
python3 - "$OUT" <<'EOF'
import json, os, re, sys
out = sys.argv[1]
b = json.load(open(os.path.join(out, "bench.json")))["benchmarks"]
def fig(name):
    """Median (or the only) real time of a benchmark, in seconds."""
    rows = [r for r in b if r["run_name"] == name]
    med = [r for r in rows if r.get("aggregate_name") == "median"] or rows
    r = med[0]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[r["time_unit"]]
    return r["real_time"] * scale
rows = []
rows.append(("seawater speciation, full report (in process)", fig("BM_Seawater"), 300e-6))
rows.append(("10 000 analyses, one run, one core", fig("BM_Analyses/10000"), 3.0))
rows.append(("50-step reaction path, full reports", fig("BM_ReactionPath50"), 50e-3))
p = os.path.join(out, "process.json")
if os.path.exists(p):
    rows.append(("seawater example, process start to report", json.load(open(p))["results"][0]["mean"], 10e-3))
for line in open(os.path.join(out, "rss.txt")):
    m = re.match(r"analyses (\d+): peak RSS (\d+) kB", line)
    if m:
        rows.append((f"peak RSS, {m.group(1)} analyses (MB)", int(m.group(2)) / 1024, 8.0))
for name, v, lim in rows:
    unit = "" if "MB" in name else "s"
    print(f"{'ok  ' if v <= lim else 'OVER'}  {name:48s} {v:12.6g} {unit:2s} (budget {lim:g})")
rp = os.path.join(out, "ratio.txt")
if os.path.exists(rp):
    for m in re.finditer(r"-- (\S+).*?ratio measured / floor: ([0-9.]+)", open(rp).read(), re.S):
        r = float(m.group(2))
        print(f"{'ok  ' if r <= 3 else 'OVER'}  {'instructions / floating-point work, ' + m.group(1):48s} {r:12.3g}    (budget 3)")
EOF
echo "results in $OUT"
