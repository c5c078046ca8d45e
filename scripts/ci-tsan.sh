#!/usr/bin/env bash
# CI stage: the concurrent paths under ThreadSanitizer in build-tsan/. GCC's OpenMP runtime is not
# instrumented and floods TSan with false reports, so this build uses Clang with LLVM's OpenMP
# runtime (libomp), and Archer (libarcher, from the same package) tells TSan about the runtime's
# barriers, locks and task dependences. Any report fails the stage.
#
# Which tests: one line per test executable in TSAN_TESTS, "<executable> <ctest -R regex of its
# tests>". Adding a test binary to the stage is adding its line. The binary that replaces the
# aligned operator new (Korvex_plane_myBlurFastTemplateV4_alloc_test) cannot link against the TSan
# runtime, which supplies its own, and stays out.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ci-reports.sh

TSAN_TESTS=(
  'Korvex_frame_blurMain_threads_test ^(threads_limit_[0-9]+|TeamSizes\..*|ConcurrentRenders\..*)$'
  'effect_RenderResources_test ^(ThreadBudget|RenderSlot)\..*$'
  'effect_OrvaneModule_load_test ^MultiFrameRendering\..*$'
  'cli_ImageFile_test ^ImageFile\.PngEncodings.*$'
)

build=build-tsan
jobs=${ORVANE_JOBS:-$(nproc 2>/dev/null || echo 4)}
start=$SECONDS

cxx=$(command -v clang++ || true)
[ -n "$cxx" ] || { echo "ci-tsan: clang++ not found (scripts/install-deps.sh installs it)" >&2; exit 1; }
archer="$(dirname "$(readlink -f "$cxx")")/../lib/libarcher.so"
[ -f "$archer" ] || { echo "ci-tsan: $archer not found (package libomp-dev)" >&2; exit 1; }
archer=$(readlink -f "$archer")

# Ninja builds the listed targets in parallel (make would build them one after another).
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DORVANE_SANITIZE=thread -DORVANE_BENCH=OFF -DORVANE_ISA_VARIANTS=OFF >/dev/null

targets=()
regex=()
for line in "${TSAN_TESTS[@]}"; do
  read -r target re <<<"$line"
  targets+=("$target")
  regex+=("$re")
done
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
built=$SECONDS

reports=$(reports_dir "$build")
# libomp is not instrumented: its worker threads set up their own pthread mutexes and hand them
# over through the runtime's atomics, which TSan cannot see, so it reports the first lock of each
# worker's mutex by the main thread as a race. The suppression names the runtime's library only:
# it ignores the pthread calls libomp makes itself, while every access from our code and every
# lock our code takes stay checked (a race in a parallel region is still reported).
supp="$build/tsan-suppressions.txt"
echo "called_from_lib:libomp.so.5" >"$supp"
export OMP_TOOL_LIBRARIES="$archer"
export ARCHER_OPTIONS="verbose=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/$supp:log_path=$reports/tsan"

status=0
ctest --test-dir "$build" -R "$(IFS='|'; echo "${regex[*]}")" --no-tests=error --output-on-failure -j "$jobs" ||
  status=$?

log="$build/Testing/Temporary/LastTest.log"
# Archer says at every start that it is active; without it the stage would be TSan alone, blind
# to the runtime's barriers.
if ! grep -q "Archer detected OpenMP application with TSan" "$log"; then
  echo "ci-tsan: Archer did not attach ($archer)" >&2
  status=1
fi
report_files ci-tsan "$reports" || status=1
report_lines ci-tsan "$log" "WARNING: ThreadSanitizer|SUMMARY: ThreadSanitizer" || status=1
echo "ci-tsan: build $((built - start)) s, tests $((SECONDS - built)) s, exit $status"
exit "$status"
