#!/usr/bin/env bash
# Frames per second of `orvane render` over a 64-frame HD sequence, as a whole process, with
# --jobs 1, 4 and every core. The frames are the bundled sample scaled to 1920x1080 by ImageMagick,
# each rolled sideways a little so no two are alike; they are written once into a temporary
# folder. Best of 3 runs each (hyperfine, from Debian).
#
#   bash bench/cli/sequence_fps.sh [BUILD_DIR]        (default: build)
#   ORVANE_BENCH_ARGS="--radius 64 ..." to change the effect settings
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/bench-tools.sh"
bench_build "${1:-}"
bench_tools hyperfine:hyperfine imagemagick:$IM_CONVERT

FRAMES=64
ARGS=${ORVANE_BENCH_ARGS:---radius 64 --shape regular-octagon --gain-type exp --gain 2.5 --edge repeat}
WORK=$(mktemp -d /tmp/orvane-seq.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/in" "$WORK/out"

"$IM_CONVERT" "$ROOT/samples/night-lights.png" -resize '1920x1080!' -depth 8 "$WORK/base.png"
seq 0 $((FRAMES - 1)) | xargs -P 8 -I{} sh -c \
    'exec "$0" "$1" -roll +$(( {} * 24 ))+0 "$2/in/frame_$(printf %03d {}).png"' "$IM_CONVERT" "$WORK/base.png" "$WORK"

cores=$(nproc)
echo "orvane render of $FRAMES frames 1920x1080 8-bit PNG, $ARGS; $cores cores; load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '| --jobs | best of 3 (s) | median (s) | frames per second |\n|---:|---:|---:|---:|\n'
for jobs in 1 4 "$cores"; do
    # shellcheck disable=SC2086
    hyperfine --runs 3 --style none --export-csv "$WORK/t.csv" \
        "$BUILD/orvane render $WORK/in/*.png $WORK/out --jobs $jobs $ARGS" >/dev/null 2>"$WORK/hf.err" ||
        { cat "$WORK/hf.err" >&2; exit 1; }
    # columns: command,mean,stddev,median,user,system,min,max
    tail -n 1 "$WORK/t.csv" | awk -F, -v j="$jobs" -v n="$FRAMES" \
        '{ printf "| %s | %.2f | %.2f | %.1f |\n", j, $(NF-1), $4, n / $(NF-1) }'
done
[ "$(ls "$WORK/out" | wc -l)" -eq "$FRAMES" ] || { echo "not every frame was written" >&2; exit 1; }
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
