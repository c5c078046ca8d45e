#!/usr/bin/env bash
# Configures and builds into build/ (Release). `build.sh main`: only the effect module and the
# command line; `build.sh` (or `all`): everything, tests and benchmarks included.
# ORVANE_JOBS=N caps the parallel jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
jobs=${ORVANE_JOBS:-$(nproc 2>/dev/null || echo 4)}
case "$what" in
  main)
    # A build folder that exists keeps its configuration (with the tests, they stay built and
    # current); a new one leaves them out, which needs none of their packages.
    if [ -f build/CMakeCache.txt ]; then
      cmake -S . -B build >/dev/null
    else
      cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF -DORVANE_BENCH=OFF >/dev/null
    fi
    cmake --build build -j "$jobs" --target orvane Orvane ;;
  all)
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=ON -DORVANE_BENCH=ON >/dev/null
    cmake --build build -j "$jobs" ;;
  *) echo "usage: build.sh [main|all]" >&2; exit 2 ;;
esac
