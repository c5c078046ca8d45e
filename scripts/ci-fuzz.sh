#!/usr/bin/env bash
# CI stage: fuzzes, with libFuzzer under AddressSanitizer + UndefinedBehaviorSanitizer (Clang) in
# build-fuzz/, for a bounded time each:
# - the effect's entry point through our host (tests/fuzz/entry_fuzz.cpp), from the corpus in
#   tests/fuzz/corpus;
# - then the four image readers side by side (tests/fuzz/image_read_fuzz.cpp, one target per
#   format: png_read_fuzz, tiff_read_fuzz, exr_read_fuzz, jpeg_read_fuzz), each from its corpus
#   in tests/fuzz/corpus-<format>, with a 512 MB memory limit: a read that takes more than its
#   data is a failure.
# The corpora hold seeds and every input that once broke the code, which are replayed first. Any
# crash, abort, sanitizer report, timeout, memory past the limit or broken rule fails the stage;
# the input is then in build-fuzz/fuzz-artifacts/ and belongs, once fixed, in its corpus (the
# normal suite replays them: fuzz_replay_test, fuzz_image_replay_test).
#
# FUZZ_SECONDS (default 120) bounds the entry's run, READER_FUZZ_SECONDS (default 60) each
# reader's; FUZZ_JOBS (default 1) runs that many entry fuzzing processes side by side
# (libFuzzer's fork mode).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ci-reports.sh

build=build-fuzz
jobs=${ORVANE_JOBS:-$(nproc 2>/dev/null || echo 4)}
seconds=${FUZZ_SECONDS:-120}
reader_seconds=${READER_FUZZ_SECONDS:-60}
readers=(png tiff exr jpeg)
fuzz_jobs=${FUZZ_JOBS:-1}
start=$SECONDS

command -v clang++ >/dev/null || { echo "ci-fuzz: clang++ not found (scripts/install-deps.sh installs it)" >&2; exit 1; }
libfuzzer="$(clang++ -print-runtime-dir)/libclang_rt.fuzzer-x86_64.a"
[ -f "$libfuzzer" ] || { echo "ci-fuzz: $libfuzzer not found (package libclang-rt-dev)" >&2; exit 1; }

# The sanitizer flags come from ORVANE_SANITIZE=address (cmake/OrvaneSanitizers.cmake); every
# target is also instrumented for libFuzzer's edge coverage, and the fuzz targets link libFuzzer
# themselves (comparison tracing is added where the checks are, see tests/fuzz/CMakeLists.txt). The
# hot code is compiled at the baseline instruction-set level only: the other levels are the same
# sources.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DORVANE_SANITIZE=address -DORVANE_FUZZ=ON -DORVANE_ISA_VARIANTS=OFF -DORVANE_BENCH=OFF \
  -DCMAKE_C_FLAGS=-fsanitize-coverage=inline-8bit-counters,pc-table \
  -DCMAKE_CXX_FLAGS=-fsanitize-coverage=inline-8bit-counters,pc-table >/dev/null
cmake --build "$build" -j "$jobs" --target entry_fuzz "${readers[@]/%/_read_fuzz}"

# New inputs go to a corpus of the build, never into the repository's.
work="$PWD/$build/fuzz-corpus"
artifacts="$PWD/$build/fuzz-artifacts"
reports="$PWD/$build/sanitizer-reports"
rm -rf "$artifacts" "$reports"
mkdir -p "$work" "$artifacts" "$reports"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1:detect_stack_use_after_return=1:log_path=$reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan"
# Four worker threads per render, the fewest the blur runs on: tiny frames gain nothing from more.
export OMP_NUM_THREADS=4

fork=()
[ "$fuzz_jobs" -gt 1 ] && fork=(-fork="$fuzz_jobs" -ignore_crashes=0)
log="$build/fuzz.log"
status=0
"$build/entry_fuzz" "$work" tests/fuzz/corpus -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
  -max_len=4096 -print_final_stats=1 -artifact_prefix="$artifacts/" "${fork[@]}" >"$log" 2>&1 || status=$?

# The readers, one process each, side by side: every run is single-threaded. AddressSanitizer's
# quarantine of freed memory (256 MB by default) would fill half of their 512 MB limit by itself.
declare -A reader_status
for r in "${readers[@]}"; do
  mkdir -p "$work-$r"
  ASAN_OPTIONS="$ASAN_OPTIONS:quarantine_size_mb=32" "$build/${r}_read_fuzz" "$work-$r" "tests/fuzz/corpus-$r" -max_total_time="$reader_seconds" -timeout=10 \
    -rss_limit_mb=512 -max_len=65536 -print_final_stats=1 -artifact_prefix="$artifacts/$r-" \
    >"$build/fuzz-$r.log" 2>&1 &
  reader_status[$r]=$!
done
for r in "${readers[@]}"; do
  pid=${reader_status[$r]}
  reader_status[$r]=0
  wait "$pid" || reader_status[$r]=$?
done

# The closing figures of a run: executions, their rate, and the coverage features reached.
figures() {
  local log=$1 name=$2 code=$3 runs rate ft cov
  runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' | tail -1 || true)
  rate=$(grep -oE 'stat::average_exec_per_sec: *[0-9]+' "$log" | grep -oE '[0-9]+$' | tail -1 || true)
  ft=$(grep -oE 'ft: [0-9]+' "$log" | grep -oE '[0-9]+' | tail -1 || true)
  cov=$(grep -oE 'cov: [0-9]+' "$log" | grep -oE '[0-9]+' | tail -1 || true)
  grep -E '^#[0-9]+\s+(INITED|DONE)|^INFO: (seed corpus|-fork)|_fuzz:|ERROR|SUMMARY|runtime error|Assertion failed|out-of-memory|malloc limit' "$log" || true
  if [ "$code" -ne 0 ]; then
    echo "ci-fuzz: $name stopped with exit $code; the end of its log:" >&2
    tail -n 60 "$log" >&2
    status=1
  fi
  [ -n "$runs" ] || { echo "ci-fuzz: $name reported no statistics" >&2; status=1; }
  echo "ci-fuzz: $name: ${runs:-0} runs, ${rate:-0} exec/s, cov ${cov:-0}, ft ${ft:-0}"
}
figures "$log" entry_fuzz "$status"
for r in "${readers[@]}"; do figures "$build/fuzz-$r.log" "${r}_read_fuzz" "${reader_status[$r]}"; done

if compgen -G "$artifacts/*" >/dev/null; then
  echo "ci-fuzz: inputs that broke the code:" >&2
  ls -l "$artifacts" >&2
  status=1
fi
report_files ci-fuzz "$reports" || status=1
echo "ci-fuzz: entry ${seconds} s, readers ${reader_seconds} s each side by side, $((SECONDS - start)) s in all, exit $status"
exit "$status"
