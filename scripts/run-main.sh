#!/usr/bin/env bash
# Installs what is needed, builds, and runs the main job. Until the host front exists this is
# the single-plane polygon blur benchmark (all kernels, radii 2..512, against OpenCV).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
./build/Korvex_myBlurFastTemplateV4_bench "$@"
