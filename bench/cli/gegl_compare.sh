#!/usr/bin/env bash
# `orvane render` against GEGL's lens blur (`gegl`, Debian), each as a whole process as a user
# runs it, on the same 1920x1080 8-bit PNG at radii 16, 64 and 128; best of 3 wall times each.
# The PNG is the bundled sample scaled and saved by ImageMagick, which gives gegl its fast path
# (a PNG written by OpenCV takes it about twice as long). gegl runs gegl:lens-blur at its defaults
# but the radius; orvane the regular octagon, Exp gain 2.5, Repeat edges (the output keeps the
# input's size, as gegl's does).
#
#   bash bench/cli/gegl_compare.sh [BUILD_DIR]        (default: build)
#   KEEP=DIR  keeps the input and both outputs at radius 64 in DIR
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/bench-tools.sh"
bench_build "${1:-}"
bench_tools gegl:gegl hyperfine:hyperfine imagemagick:$IM_CONVERT

ARGS="--shape regular-octagon --gain-type exp --gain 2.5 --edge repeat"
WORK=$(mktemp -d /tmp/orvane-gegl.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
"$IM_CONVERT" "$ROOT/samples/night-lights.png" -resize '1920x1080!' -depth 8 "$WORK/in.png"

# Best of 3 of one command line, in seconds.
best() {
    hyperfine --runs 3 --style none --export-csv "$WORK/t.csv" "$1" >/dev/null 2>"$WORK/hf.err" ||
        { cat "$WORK/hf.err" >&2; exit 1; }
    tail -n 1 "$WORK/t.csv" | awk -F, '{ print $(NF-1) }'
}

echo "1920x1080 8-bit PNG (ImageMagick); orvane $ARGS; gegl:lens-blur defaults; $(nproc) cores; load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '| radius | gegl (s) | orvane (s) | gegl / orvane |\n|---:|---:|---:|---:|\n'
for r in 16 64 128; do
    g=$(best "gegl $WORK/in.png -o $WORK/gegl_$r.png -- gegl:lens-blur radius=$r")
    o=$(best "$BUILD/orvane render $WORK/in.png $WORK/orvane_$r.png --radius $r $ARGS")
    awk -v r="$r" -v g="$g" -v o="$o" 'BEGIN { printf "| %d | %.3f | %.3f | %.1f |\n", r, g, o, g / o }'
done
# Where orvane's own time goes: process start with the module's set-up, and the same process
# without the blur (radius 0 copies the frame: read, convert, hand over, write).
a=$(best "$BUILD/orvane about")
z=$(best "$BUILD/orvane render $WORK/in.png $WORK/orvane_0.png --radius 0 $ARGS")
awk -v a="$a" -v z="$z" 'BEGIN { printf "orvane about: %.3f s; orvane render --radius 0 (no blur): %.3f s\n", a, z }'
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -n "${KEEP:-}" ]; then
    mkdir -p "$KEEP"
    cp "$WORK/in.png" "$WORK/gegl_64.png" "$WORK/orvane_64.png" "$KEEP/"
fi
