#!/usr/bin/env bash
# Installs what is needed, builds, and renders the bundled sample (street lights at night)
# through the effect module and our host: a radius of 20 and a strong exponential gain turn every
# light into a bright octagonal bokeh; "repeat" keeps the frame's size and its edges opaque.
# Prints where the result is. Extra arguments go to `orvane render`. Installs and builds only
# what the module and the command line need; ORVANE_JOBS=N caps the parallel build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh main
bash scripts/build.sh main
mkdir -p out
out=out/night-lights-bokeh.png
./build/orvane render samples/night-lights.png "$out" \
  --radius 20 --gain-type exp --gain 6 --shape regular-octagon --edge repeat "$@"
echo "$(pwd)/$out"
