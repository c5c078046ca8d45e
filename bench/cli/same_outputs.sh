#!/usr/bin/env bash
# Whether two builds of orvane write the same files: a table of settings (PNG, TIFF, OpenEXR and
# JPEG; 8-bit, 16-bit and float; grey, RGB and RGBA; both hosts and both render paths; every edge;
# a sequence) rendered by each build from the same inputs, the outputs compared byte for byte.
# A change that should change nothing but time must pass it. Prints one line per setting and
# exits with 1 when any output differs.
#
#   bash bench/cli/same_outputs.sh REF_DIR [BUILD_DIR]    (BUILD_DIR default: build)
#   PNG=pixels   compares PNG outputs by their decoded samples and every chunk but the image
#                data instead of their bytes (for a PNG writer that encodes the same pixels
#                differently)
#   KEEP=DIR     keeps the inputs and both builds' outputs in DIR
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/bench-tools.sh"
[ $# -ge 1 ] || { echo "usage: $0 REF_DIR [BUILD_DIR]" >&2; exit 2; }
REF=$1
bench_build "${2:-}"
bench_ref
bench_tools imagemagick:$IM_CONVERT
PNG_MODE=${PNG:-bytes}
case "$PNG_MODE" in bytes | pixels) ;; *) echo "PNG: bytes or pixels" >&2; exit 2 ;; esac

WORK=$(mktemp -d /tmp/orvane-same.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/in" "$WORK/ours" "$WORK/ref"
IN=$WORK/in
sample=$ROOT/samples/night-lights.png

# The inputs, all from the sample: ImageMagick writes the 8- and 16-bit files and the float TIFF
# (with a comment and a resolution, kept as metadata); the OpenEXR input is the float TIFF copied
# by the reference build (radius 0).
"$IM_CONVERT" "$sample" -resize 320x180! -set comment "same outputs" -density 72 -depth 8 "PNG24:$IN/rgb8.png"
"$IM_CONVERT" "$sample" -resize 320x180! -alpha set -channel A -fx 'i < w / 4 ? 0 : (j < h / 3 ? 0.5 : 1)' \
    +channel -depth 8 "PNG32:$IN/rgba8.png"
"$IM_CONVERT" "$sample" -resize 320x180! -colorspace gray -depth 8 "$IN/grey8.png"
"$IM_CONVERT" "$sample" -resize 320x180! -depth 16 "PNG48:$IN/rgb16.png"
"$IM_CONVERT" "$IN/rgba8.png" -depth 16 -compress zip "$IN/rgba16.tif"
"$IM_CONVERT" "$IN/rgba8.png" -define quantum:format=floating-point -depth 32 "$IN/float.tif"
"$IM_CONVERT" "$sample" -resize 320x180! -quality 90 "$IN/photo.jpg"
"$REF_BUILD/orvane" render "$IN/float.tif" "$IN/float.exr" --radius 0 >/dev/null 2>&1
mkdir -p "$IN/seq"
for i in 0 1 2 3 4 5; do "$IM_CONVERT" "$IN/rgba8.png" -roll +$((i * 17))+0 "$IN/seq/f$i.png"; done

# name | input | output type | options
SETTINGS=(
    "rgb-auto|rgb8.png|png|--radius 20"
    "rgb-expand-16gon|rgb8.png|png|--radius 30 --edge expand --shape 16-gon"
    "rgba-gamma-octagon|rgba8.png|png|--radius 25 --shape regular-octagon --gain-type gamma --gain 2"
    "rgba-auto-12gon-legacy|rgba8.png|png|--radius 18 --shape 12-gon --accuracy legacy"
    "grey-mirror|grey8.png|png|--radius 15 --edge mirror"
    "grey-none|grey8.png|png|--radius 15 --edge none"
    "rgb16-tile-high|rgb16.png|png|--radius 40 --edge tile --accuracy high"
    "rgb16-premiere|rgb16.png|png|--radius 22 --host premiere --shape regular-octagon"
    "rgba16-tiff-premiere|rgba16.tif|tif|--radius 30 --host premiere --edge repeat"
    "rgba16-tiff-plain|rgba16.tif|tif|--radius 12 --path plain --gain-type exp --gain 6"
    "float-tiff-expand-high|float.tif|tif|--radius 20 --edge expand --accuracy high"
    "float-tiff-premiere|float.tif|tif|--radius 16 --host premiere --gain-type glow --gain 3"
    "exr-glow|float.exr|exr|--radius 35 --gain-type glow"
    "exr-shine|float.exr|exr|--radius 10 --gain-type glow-shine-only --gain 4 --shape 16-gon"
    "jpeg|photo.jpg|jpg|--radius 12 --quality 90"
    "rgba-to-jpeg|rgba8.png|jpg|--radius 14 --edge expand"
    "rgb-to-tiff-plain|rgb8.png|tif|--radius 24 --path plain --compression 6"
    "rgba-plain-repeat|rgba8.png|png|--radius 9 --path plain --edge repeat"
    "rgba-solid-downsample|rgba8.png|png|--radius 40 --solid --downsample 2"
    "rgb-copy|rgb8.png|png|--radius 0"
    "rgba-glow-expand|rgba8.png|png|--radius 20 --gain-type glow --edge expand --compression 2"
)

# Same files: byte for byte, or for PNG in PNG=pixels their samples and their other chunks.
same() {
    if [ "$PNG_MODE" = pixels ] && [ "${1##*.}" = png ]; then
        python3 - "$1" "$2" <<'PY' || return 1
import struct, sys
def chunks(path):
    data = open(path, "rb").read()
    at, out = 8, []
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind != b"IDAT": out.append((kind, data[at + 8:at + 8 + n]))
        at += 12 + n
    return out
sys.exit(0 if chunks(sys.argv[1]) == chunks(sys.argv[2]) else 1)
PY
        local depth
        depth=$("$IM_CONVERT" "$1" -format '%z' info:)
        cmp -s <("$IM_CONVERT" "$1" -depth "$depth" rgba:-) <("$IM_CONVERT" "$2" -depth "$depth" rgba:-)
    else
        cmp -s "$1" "$2"
    fi
}

# The build folder of a side: ours or ref. REF_ENV is not applied: both run in this environment.
build_of() { if [ "$1" = ref ]; then echo "$REF_BUILD"; else echo "$BUILD"; fi; }

echo "outputs of $BUILD against $REF_BUILD (PNG compared by $PNG_MODE)"
differ=0
check() {  # name, file in ours/ and ref/
    if same "$WORK/ours/$2" "$WORK/ref/$2"; then echo "same       $1"; else echo "DIFFERENT  $1"; differ=1; fi
}
for s in "${SETTINGS[@]}"; do
    IFS='|' read -r name input type opts <<<"$s"
    for side in ours ref; do
        dir=$(build_of "$side")
        # shellcheck disable=SC2086
        "$dir/orvane" render "$IN/$input" "$WORK/$side/$name.$type" $opts >/dev/null 2>"$WORK/$side/$name.err" ||
            { echo "FAILED     $name ($side): $(cat "$WORK/$side/$name.err")"; differ=1; continue 2; }
    done
    check "$name" "$name.$type"
done
for side in ours ref; do
    dir=$(build_of "$side")
    mkdir -p "$WORK/$side/seq"
    "$dir/orvane" render "$IN/seq/"*.png "$WORK/$side/seq" --radius 27 --shape regular-octagon --jobs 3 >/dev/null 2>&1 ||
        { echo "FAILED     sequence ($side)"; differ=1; }
done
for i in 0 1 2 3 4 5; do check "sequence frame $i" "seq/f$i.png"; done
if [ -n "${KEEP:-}" ]; then
    mkdir -p "$KEEP"
    cp -r "$WORK/in" "$WORK/ours" "$WORK/ref" "$KEEP/"
fi
[ "$differ" -eq 0 ] && echo "all outputs the same" || echo "some outputs differ"
exit "$differ"
