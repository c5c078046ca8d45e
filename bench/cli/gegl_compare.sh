#!/usr/bin/env bash
# `orvane render` against GEGL's lens blur (`gegl`, Debian), each as a whole process as a user
# runs it, on the same 1920x1080 8-bit PNG at radii 0, 16, 64 and 128. The runs alternate (gegl,
# orvane, then the other way round in the next pair), so a shared machine's changing load falls
# on both; each figure is the median over the pairs with the least and the most, and the ratio
# is the median of the pairs' ratios. The PNG is the bundled sample scaled and saved by
# ImageMagick, which gives gegl its fast path (a PNG written by OpenCV takes it about twice as
# long). gegl runs gegl:lens-blur at its defaults but the radius; orvane the regular octagon, Exp
# gain 2.5, Repeat edges (the output keeps the input's size, as gegl's does).
#
#   bash bench/cli/gegl_compare.sh [BUILD_DIR]        (default: build)
#   RUNS=N       pairs per radius (default 9, at least 7)
#   REF=DIR      another build (say, of an earlier commit) run in the same rounds, for before
#                and after; REF_ENV="NAME=VALUE ..." its environment (see bench-tools.sh)
#   RADII="..."  the radii (default "0 16 64 128")
#   OURS_ARGS="..."  more options for BUILD's orvane alone (say, --compression 1)
#   KEEP=DIR     keeps the input and both outputs at radius 64 in DIR
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/bench-tools.sh"
bench_build "${1:-}"
bench_ref
bench_tools gegl:gegl imagemagick:$IM_CONVERT
RUNS=${RUNS:-9}
[ "$RUNS" -ge 7 ] || { echo "RUNS: at least 7" >&2; exit 2; }
RADII=${RADII:-0 16 64 128}

ARGS=(--shape regular-octagon --gain-type exp --gain 2.5 --edge repeat)
read -r -a OURS <<<"${OURS_ARGS:-}"
WORK=$(mktemp -d /tmp/orvane-gegl.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
"$IM_CONVERT" "$ROOT/samples/night-lights.png" -resize '1920x1080!' -depth 8 "$WORK/in.png"

echo "1920x1080 8-bit PNG (ImageMagick); orvane ${ARGS[*]}${OURS_ARGS:+ (ours also $OURS_ARGS)}; gegl:lens-blur defaults; $(nproc) cores; $RUNS pairs"
echo "build: $BUILD${REF_BUILD:+; reference: $REF_BUILD${REF_ENV:+ with $REF_ENV}}"
echo "load before: $(bench_load)"
head="| radius | gegl (s) | orvane (s) | gegl / orvane |"
rule="|---:|---:|---:|---:|"
if [ -n "$REF_BUILD" ]; then
    head+=" reference (s) | reference / orvane |"
    rule+="---:|---:|"
fi
echo "$head"
echo "$rule"
# One timed run each at the loop's radius $r.
gegl_run() { bench_wall gegl "$WORK/in.png" -o "$WORK/gegl_$r.png" -- gegl:lens-blur radius="$r"; }
ours_run() {
    bench_wall "$BUILD/orvane" render "$WORK/in.png" "$WORK/orvane_$r.png" --radius "$r" "${ARGS[@]}" \
        ${OURS[@]+"${OURS[@]}"}
}
ref_run() { bench_wall ref_env "$REF_BUILD/orvane" render "$WORK/in.png" "$WORK/ref_$r.png" --radius "$r" "${ARGS[@]}"; }
for r in $RADII; do
    : >"$WORK/g" && : >"$WORK/o" && : >"$WORK/f" && : >"$WORK/q" && : >"$WORK/fr"
    # One untimed pair first, so that every timed run finds the files and libraries in the cache.
    gegl_run >/dev/null; ours_run >/dev/null; [ -n "$REF_BUILD" ] && ref_run >/dev/null
    for ((i = 0; i < RUNS; ++i)); do
        if ((i % 2 == 0)); then
            g=$(gegl_run); o=$(ours_run); [ -n "$REF_BUILD" ] && f=$(ref_run)
        else
            [ -n "$REF_BUILD" ] && f=$(ref_run); o=$(ours_run); g=$(gegl_run)
        fi
        echo "$g" >>"$WORK/g"
        echo "$o" >>"$WORK/o"
        awk -v a="$g" -v b="$o" 'BEGIN { print a / b }' >>"$WORK/q"
        if [ -n "$REF_BUILD" ]; then
            echo "$f" >>"$WORK/f"
            awk -v a="$f" -v b="$o" 'BEGIN { print a / b }' >>"$WORK/fr"
        fi
    done
    row="| $r | $(bench_stats %.3f <"$WORK/g") | $(bench_stats %.3f <"$WORK/o") | $(bench_stats %.1f <"$WORK/q") |"
    [ -n "$REF_BUILD" ] && row+=" $(bench_stats %.3f <"$WORK/f") | $(bench_stats %.2f <"$WORK/fr") |"
    echo "$row"
done
# Process start with the module loaded and set up: the floor of every render.
: >"$WORK/a"
for ((i = 0; i < RUNS; ++i)); do bench_wall "$BUILD/orvane" about >>"$WORK/a"; done
echo "orvane about: $(bench_stats %.3f <"$WORK/a") s"
echo "load after: $(bench_load)"
if [ -n "${KEEP:-}" ]; then
    mkdir -p "$KEEP"
    cp "$WORK/in.png" "$WORK/gegl_64.png" "$WORK/orvane_64.png" "$KEEP/"
fi
