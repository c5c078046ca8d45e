#!/usr/bin/env bash
# CI stage: the test suite under AddressSanitizer + UndefinedBehaviorSanitizer (GCC) in
# build-asan/. Every report is fatal to its test, and the stage also fails on any report found
# afterwards, so one from a child process whose death a test expected counts as well.
#
# Which tests: those of the test folders listed in ASAN_DIRS (each folder's tests carry its name
# as a ctest label, see tests/CMakeLists.txt); a new test file in a listed folder is picked up by
# itself, and a new folder joins by adding its name here.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ci-reports.sh

ASAN_DIRS=(Korvex imgprim effect host cli fuzz)

build=build-asan
jobs=${ORVANE_JOBS:-$(nproc 2>/dev/null || echo 4)}
start=$SECONDS

# Ninja: the folders' targets below, built in parallel. One instruction-set level: the others are
# the same sources, and building four sanitized copies would take most of CI's time.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DORVANE_SANITIZE=address -DORVANE_BENCH=OFF -DORVANE_ISA_VARIANTS=OFF >/dev/null

# Everything the listed folders build (their test executables and helpers), through the
# folders' own targets of the Ninja build.
targets=()
for d in "${ASAN_DIRS[@]}"; do
  [ -d "tests/$d" ] || { echo "ci-asan: no test folder tests/$d" >&2; exit 1; }
  targets+=("tests/$d/all")
done
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
built=$SECONDS

reports=$(reports_dir "$build")
asan=(detect_leaks=1 abort_on_error=1 halt_on_error=1 detect_stack_use_after_return=1
  check_initialization_order=1 strict_init_order=1)
asan_options() { (IFS=:; echo "${asan[*]}:log_path=$1/asan"); }
export ASAN_OPTIONS="$(asan_options "$reports")"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

label="^($(IFS='|'; echo "${ASAN_DIRS[*]}"))\$"
status=0
ctest --test-dir "$build" -L "$label" --no-tests=error --output-on-failure -j "$jobs" || status=$?

# ASan and LSan reports land in files (also those of a test's child processes); UBSan's go to
# the test's output, which ctest keeps in LastTest.log for passed tests too.
report_files ci-asan "$reports" || status=1
report_lines ci-asan "$build/Testing/Temporary/LastTest.log" \
  "runtime error:|ERROR: (Address|Leak)Sanitizer|SUMMARY: (Address|Leak|UndefinedBehavior)Sanitizer" || status=1
tested=$SECONDS

# The line passes written with vectors for the wide levels are other code than the baseline's:
# the plane suite and the frame reference suite once more, built for x86-64-v3 (skipped where
# the processor lacks it).
wide=build-asan-v3
cmake -S . -B "$wide" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DORVANE_SANITIZE=address -DORVANE_BENCH=OFF -DORVANE_ISA_VARIANTS=ON >/dev/null
cmake --build "$wide" -j "$jobs" --target orvane_cpu_level Korvex_plane_myBlurFastTemplateV4_test_v3 \
  Korvex_frame_blurMain_reference_test_v3
wide_reports=$(reports_dir "$wide")
export ASAN_OPTIONS="$(asan_options "$wide_reports")"
ctest --test-dir "$wide" -R '^(myBlurFastTemplateV4|blurMain_reference)_v3$' --no-tests=error \
  --output-on-failure || status=1
report_files ci-asan "$wide_reports" || status=1
report_lines ci-asan "$wide/Testing/Temporary/LastTest.log" \
  "runtime error:|ERROR: (Address|Leak)Sanitizer|SUMMARY: (Address|Leak|UndefinedBehavior)Sanitizer" || status=1
echo "ci-asan: build $((built - start)) s, tests $((tested - built)) s, x86-64-v3 $((SECONDS - tested)) s, exit $status"
exit "$status"
