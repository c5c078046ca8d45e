#!/usr/bin/env bash
# Frames per second of `orvane render` over a 64-frame HD sequence, as a whole process, with
# --jobs 1, 4 and every core. The frames are the bundled sample scaled to 1920x1080 by
# ImageMagick, each rolled sideways a little so no two are alike; they are written once into a
# temporary folder. Each round runs every setting once (with REF, the reference build right
# after ours, the order swapped every other round), so a shared machine's changing load falls on
# all alike; each figure is the median over the rounds with the least and the most.
#
#   bash bench/cli/sequence_fps.sh [BUILD_DIR]        (default: build)
#   ROUNDS=N     rounds (default 5)
#   REF=DIR      another build (say, of an earlier commit) run in the same rounds; REF_ENV="NAME=VALUE
#                ..." its environment (see bench-tools.sh)
#   JOBS="..."   the --jobs values (default "1 4 <cores>")
#   ORVANE_BENCH_ARGS="--radius 64 ..." to change the effect settings
#   OURS_ARGS="..."   more options for BUILD alone (say, --compression 1 against a reference
#                whose PNG writer had that level fixed)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/bench-tools.sh"
bench_build "${1:-}"
bench_ref
bench_tools imagemagick:$IM_CONVERT

FRAMES=64
ROUNDS=${ROUNDS:-5}
read -r -a ARGS <<<"${ORVANE_BENCH_ARGS:---radius 64 --shape regular-octagon --gain-type exp --gain 2.5 --edge repeat}"
read -r -a OURS <<<"${OURS_ARGS:-}"
cores=$(nproc)
JOBS=${JOBS:-1 4 $cores}
WORK=$(mktemp -d /tmp/orvane-seq.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/in" "$WORK/out" "$WORK/t"

"$IM_CONVERT" "$ROOT/samples/night-lights.png" -resize '1920x1080!' -depth 8 "$WORK/base.png"
seq 0 $((FRAMES - 1)) | xargs -P 8 -I{} sh -c \
    'exec "$0" "$1" -roll +$(( {} * 24 ))+0 "$2/in/frame_$(printf %03d {}).png"' "$IM_CONVERT" "$WORK/base.png" "$WORK"

# One run of a build with --jobs $2 (the reference's environment with a third word "ref"); the
# frames per second on standard output.
run() {
    rm -f "$WORK/out/"*
    local s launch=() more=(${OURS[@]+"${OURS[@]}"})
    if [ "${3:-}" = ref ]; then launch=(ref_env) && more=(); fi
    s=$(bench_wall ${launch[@]+"${launch[@]}"} "$1/orvane" render "$WORK/in/"*.png "$WORK/out" --jobs "$2" "${ARGS[@]}" \
        ${more[@]+"${more[@]}"})
    [ "$(ls "$WORK/out" | wc -l)" -eq "$FRAMES" ] || { echo "not every frame was written" >&2; exit 1; }
    awk -v s="$s" -v n="$FRAMES" 'BEGIN { printf "%.2f\n", n / s }'
}

echo "orvane render of $FRAMES frames 1920x1080 8-bit PNG, ${ARGS[*]}${OURS_ARGS:+ (ours also $OURS_ARGS)}; $cores cores; $ROUNDS rounds"
echo "build: $BUILD${REF_BUILD:+; reference: $REF_BUILD${REF_ENV:+ with $REF_ENV}}"
echo "load before: $(bench_load)"
# One untimed run of each build first, so that the timed rounds find the frames and the
# libraries in the cache.
read -r warm _ <<<"$JOBS"
run "$BUILD" "$warm" >/dev/null
[ -z "$REF_BUILD" ] || run "$REF_BUILD" "$warm" ref >/dev/null
for ((i = 0; i < ROUNDS; ++i)); do
    for jobs in $JOBS; do
        if [ -z "$REF_BUILD" ]; then
            run "$BUILD" "$jobs" >>"$WORK/t/ours_$jobs"
        elif ((i % 2 == 0)); then
            run "$BUILD" "$jobs" >>"$WORK/t/ours_$jobs"
            run "$REF_BUILD" "$jobs" ref >>"$WORK/t/ref_$jobs"
        else
            run "$REF_BUILD" "$jobs" ref >>"$WORK/t/ref_$jobs"
            run "$BUILD" "$jobs" >>"$WORK/t/ours_$jobs"
        fi
    done
done
if [ -z "$REF_BUILD" ]; then
    printf '| --jobs | frames per second |\n|---:|---:|\n'
else
    printf '| --jobs | frames per second | reference | ours / reference |\n|---:|---:|---:|---:|\n'
fi
for jobs in $JOBS; do
    row="| $jobs | $(bench_stats %.1f <"$WORK/t/ours_$jobs") |"
    if [ -n "$REF_BUILD" ]; then
        paste "$WORK/t/ours_$jobs" "$WORK/t/ref_$jobs" | awk '{ print $1 / $2 }' >"$WORK/t/q_$jobs"
        row+=" $(bench_stats %.1f <"$WORK/t/ref_$jobs") | $(bench_stats %.2f <"$WORK/t/q_$jobs") |"
    fi
    echo "$row"
done
echo "load after: $(bench_load)"
