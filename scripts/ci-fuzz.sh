#!/usr/bin/env bash
# CI stage: fuzzes the effect's entry point through our host (tests/fuzz/entry_fuzz.cpp) with
# libFuzzer under AddressSanitizer + UndefinedBehaviorSanitizer (Clang) in build-fuzz/, for a
# bounded time, starting from the corpus in tests/fuzz/corpus (seeds and every input that once
# broke the effect, which are replayed first). Any crash, abort, sanitizer report, timeout or
# broken rule fails the stage; the input is then in build-fuzz/fuzz-artifacts/ and belongs, once
# fixed, in tests/fuzz/corpus/ (the normal suite replays it, fuzz_replay_test).
#
# FUZZ_SECONDS (default 180) bounds the run; FUZZ_JOBS (default 1) runs that many fuzzing
# processes side by side (libFuzzer's fork mode).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ci-reports.sh

build=build-fuzz
jobs=${ORVANE_JOBS:-$(nproc 2>/dev/null || echo 4)}
seconds=${FUZZ_SECONDS:-180}
fuzz_jobs=${FUZZ_JOBS:-1}
start=$SECONDS

command -v clang++ >/dev/null || { echo "ci-fuzz: clang++ not found (scripts/install-deps.sh installs it)" >&2; exit 1; }
libfuzzer="$(clang++ -print-runtime-dir)/libclang_rt.fuzzer-x86_64.a"
[ -f "$libfuzzer" ] || { echo "ci-fuzz: $libfuzzer not found (package libclang-rt-dev)" >&2; exit 1; }

# The sanitizer flags come from ORVANE_SANITIZE=address (cmake/OrvaneSanitizers.cmake); every
# target is also instrumented for libFuzzer's edge coverage, and entry_fuzz links libFuzzer
# itself (comparison tracing is added where the checks are, see tests/fuzz/CMakeLists.txt). The
# hot code is compiled at the baseline instruction-set level only: the other levels are the same
# sources.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DORVANE_SANITIZE=address -DORVANE_FUZZ=ON -DORVANE_ISA_VARIANTS=OFF -DORVANE_BENCH=OFF \
  -DCMAKE_C_FLAGS=-fsanitize-coverage=inline-8bit-counters,pc-table \
  -DCMAKE_CXX_FLAGS=-fsanitize-coverage=inline-8bit-counters,pc-table >/dev/null
cmake --build "$build" -j "$jobs" --target entry_fuzz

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

# The closing figures of the run: executions, their rate, and the coverage features reached.
runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' | tail -1 || true)
rate=$(grep -oE 'stat::average_exec_per_sec: *[0-9]+' "$log" | grep -oE '[0-9]+$' | tail -1 || true)
ft=$(grep -oE 'ft: [0-9]+' "$log" | grep -oE '[0-9]+' | tail -1 || true)
cov=$(grep -oE 'cov: [0-9]+' "$log" | grep -oE '[0-9]+' | tail -1 || true)
grep -E '^#[0-9]+\s+(INITED|DONE)|^INFO: (seed corpus|-fork)|entry_fuzz:|ERROR|SUMMARY|runtime error|Assertion failed' "$log" || true

if [ "$status" -ne 0 ]; then
  echo "ci-fuzz: the fuzzer stopped with exit $status; the end of its log:" >&2
  tail -n 60 "$log" >&2
fi
if compgen -G "$artifacts/*" >/dev/null; then
  echo "ci-fuzz: inputs that broke the effect:" >&2
  ls -l "$artifacts" >&2
  status=1
fi
report_files ci-fuzz "$reports" || status=1
[ -n "$runs" ] || { echo "ci-fuzz: the fuzzer reported no statistics" >&2; status=1; }
echo "ci-fuzz: ${runs:-0} runs, ${rate:-0} exec/s, cov ${cov:-0}, ft ${ft:-0}, $((SECONDS - start)) s, exit $status"
exit "$status"
