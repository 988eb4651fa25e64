#!/bin/sh
# Builds the fuzz harnesses with clang (libFuzzer, ASan, UBSan) and runs each
# for the given number of seconds on its corpus, with the given number of
# parallel jobs (so the CPU time of a harness is seconds x jobs).
#   fuzz/run.sh [seconds] [jobs] [harness...]     (default 60 1 record run)
# The corpora grow in fuzz/corpus/{record,run} (not kept in git), starting
# from the minimized corpora kept in tests/fuzz/corpus and the seeds that
# fuzz/seed.py builds.  Crashes, sanitizer reports, hangs (over 10 s) and
# inputs that run out of memory go to fuzz/findings/; once mended, copy each
# into tests/fuzz/regress/{record,run}/, where the test suite replays it.
# fuzz/run.sh merge   folds fuzz/corpus back into tests/fuzz/corpus (minimized).
set -eu
cd "$(dirname "$0")/.."
# The fuzz preset (CMakePresets.json): clang, the harnesses only, in build-fuzz.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)" >/dev/null
mkdir -p fuzz/findings fuzz/logs
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

if [ "${1:-}" = merge ]; then
  # The kept corpus is the smallest set found that keeps every edge the two
  # corpora reach (edges, not hit counts: a few hundred inputs, not
  # thousands); inputs up to 6 KB are taken first, so that the larger ones
  # (whole data files) stay only for the edges no small one reaches.
  for h in record run; do
    mkdir -p tests/fuzz/corpus/$h fuzz/corpus/$h
    tmp=$(mktemp -d) small=$(mktemp -d)
    find tests/fuzz/corpus/$h fuzz/corpus/$h -type f -size -6k -exec cp {} "$small"/ \;
    for from in "$small" "tests/fuzz/corpus/$h fuzz/corpus/$h"; do
      # shellcheck disable=SC2086
      ./build-fuzz/fuzz/fuzz_$h -set_cover_merge=1 -use_counters=0 -timeout=10 \
        -rss_limit_mb=2048 "$tmp" $from >>fuzz/logs/merge-$h.log 2>&1
    done
    rm -rf tests/fuzz/corpus/$h "$small" && mv "$tmp" tests/fuzz/corpus/$h
    chmod 755 tests/fuzz/corpus/$h
    echo "tests/fuzz/corpus/$h: $(ls tests/fuzz/corpus/$h | wc -l) inputs"
  done
  exit 0
fi

secs=${1:-60}
jobs=${2:-1}
[ $# -ge 2 ] && shift 2 || shift $#
harnesses=${*:-record run}
python3 fuzz/seed.py
for h in $harnesses; do
  mkdir -p fuzz/corpus/$h tests/fuzz/corpus/$h
  # Fork mode: the jobs share the corpus, and a finding does not stop the
  # others; every finding is kept in fuzz/findings.
  (cd fuzz/logs && "../../build-fuzz/fuzz/fuzz_$h" -fork="$jobs" -ignore_crashes=1 \
     -ignore_timeouts=1 -ignore_ooms=1 -max_total_time="$secs" -timeout=10 \
     -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
     -artifact_prefix=../findings/$h- ../corpus/$h ../../tests/fuzz/corpus/$h \
     ../seeds/$h >"run-$h.log" 2>&1) || true
  echo "== $h: $secs s x $jobs jobs, $(ls fuzz/corpus/$h | wc -l) corpus inputs," \
       "$(ls fuzz/findings | grep -c "^$h-" || true) findings (log: fuzz/logs/run-$h.log)"
  grep -E '^#[0-9]+' fuzz/logs/run-$h.log | tail -n 1 || true
done
