#!/usr/bin/env bash
# Installs what is needed, builds everything, and runs the whole test suite; fails when any test
# fails. ORVANE_JOBS=N caps the parallel jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
jobs=${ORVANE_JOBS:-$(nproc 2>/dev/null || echo 4)}
ctest --test-dir build --output-on-failure -j "$jobs"
