#!/bin/sh
# Builds the fuzz harnesses with clang (ASan, UBSan, libFuzzer) and runs each
# for the given number of seconds (default 60) on its corpus.  Findings are
# written to fuzz/findings/; copy each into tests/fuzz/regress/ once mended.
#   fuzz/run.sh [seconds] [jobs]
set -eu
cd "$(dirname "$0")/.."
secs=${1:-60}
jobs=${2:-1}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGELVARN_FUZZ=ON -DGELVARN_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_record fuzz_run
mkdir -p fuzz/findings fuzz/corpus/record fuzz/corpus/run
python3 fuzz/seed.py
for h in fuzz_record fuzz_run; do
  c=fuzz/corpus/${h#fuzz_}
  ./build-fuzz/fuzz/$h -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
    -jobs="$jobs" -workers="$jobs" -artifact_prefix=fuzz/findings/ "$c" fuzz/seeds/${h#fuzz_} \
    2>&1 | tail -5
done
