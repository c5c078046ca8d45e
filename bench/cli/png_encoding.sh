#!/usr/bin/env bash
# PNG encoding: time and size of the PNG writer's encoding for every deflate level (0 to 9) and
# filter (none, sub, up, average, paeth, adaptive: per row the filter whose output has the least
# magnitude), with one thread and with every core, against ImageMagick's `convert` with its
# defaults on the same image; then decoding by the command line's reader and by libspng. The
# images: the bundled sample blurred as scripts/run-main.sh blurs it; the HD input of the gegl
# comparison (the sample scaled to 1920x1080 by ImageMagick) blurred at radius 16; a photo
# (scikit-image's astronaut, 512x512, scaled to 1920x1080 by ImageMagick) blurred as the sample,
# and sharp. Times are medians of RUNS (default 3) encodings to a file in memory, the thread
# counts alternating. The last line names the fastest setting (at one thread) whose files all
# stay within 10 % of ImageMagick's.
#
#   bash bench/cli/png_encoding.sh [BUILD_DIR] [RUNS]     (default: build; needs cli_png_encoding)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/bench-tools.sh"
bench_build "${1:-}"
runs=${2:-3}
bench_tools imagemagick:$IM_CONVERT
[ -x "$BUILD/cli_png_encoding" ] || { echo "no $BUILD/cli_png_encoding: build it first" >&2; exit 2; }

WORK=$(mktemp -d /tmp/orvane-png.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
# The photo comes from Debian's python3-skimage; only its data file is needed, so the package is
# downloaded and unpacked here, not installed.
(cd "$WORK" && apt-get download -qq python3-skimage 2>/dev/null && dpkg-deb -x python3-skimage_*.deb pkg)
"$IM_CONVERT" "$WORK/pkg/usr/lib/python3/dist-packages/skimage/data/astronaut.png" -resize '1920x1080^' \
    -gravity center -extent 1920x1080 -depth 8 "$WORK/photo.png"
"$IM_CONVERT" "$ROOT/samples/night-lights.png" -resize '1920x1080!' -depth 8 "$WORK/hd-in.png"
blur=(--radius 20 --gain-type exp --gain 6 --shape regular-octagon --edge repeat)
"$BUILD/orvane" render "$ROOT/samples/night-lights.png" "$WORK/sample.png" "${blur[@]}" -q
"$BUILD/orvane" render "$WORK/hd-in.png" "$WORK/hd-r16.png" --radius 16 -q
"$BUILD/orvane" render "$WORK/photo.png" "$WORK/photo-blurred.png" "${blur[@]}" -q
images=(sample.png hd-r16.png photo-blurred.png photo.png)
threads=$(nproc)

echo "PNG encoding, $threads cores; load at the start: $(bench_load)"
header="| level | filter |"
rule="|---:|---|"
im="| ImageMagick | (its default) |"
sizes=()
for i in "${images[@]}"; do
    dims=$("$IM_CONVERT" "$WORK/$i" -format '%wx%h %[channels]' info:)
    header+=" ${i%.png} ($dims) ms 1 / $threads threads | KB |"
    rule+="---:|---:|"
    start=$(date +%s%N)
    "$IM_CONVERT" "$WORK/$i" -strip "$WORK/im-$i"
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    size=$(stat -c %s "$WORK/im-$i")
    sizes+=("$size")
    im+=" $ms (whole run) | $((size / 1024)) |"
done
echo "$header"
echo "$rule"
echo "$im"
"$BUILD/cli_png_encoding" encode -n "$runs" -t "$threads" "${images[@]/#/$WORK/}" | awk -v limits="${sizes[*]}" '
    BEGIN { n = split(limits, im, " ") }
    {
        row = "| " $1 " | " $2 " |"; total = 0; within = 1
        for (k = 1; k <= n; ++k) {
            one = $(3 * k); all = $(3 * k + 1); size = $(3 * k + 2)
            row = row sprintf(" %.1f / %.1f | %d |", one, all, size / 1024); total += one
            if (size > 1.10 * im[k]) within = 0
        }
        print row
        if (within && (best == "" || total < bestTotal)) { best = "level " $1 ", filter " $2; bestTotal = total }
    }
    END { print ""; print "fastest at one thread within 10 % of ImageMagick on every image: " best " (" sprintf("%.1f", bestTotal) " ms in all)" }'

echo
echo "| decoding (median of $((runs * 3)), ms) | ours | libspng |"
echo "|---|---:|---:|"
"$BUILD/cli_png_encoding" decode -n $((runs * 3)) "$WORK/hd-in.png" "${images[@]/#/$WORK/}" "${images[@]/#/$WORK/im-}" |
    awk '{ n = split($1, p, "/"); printf "| %s | %.1f | %.1f |\n", p[n], $2, $3 }'
echo "load at the end: $(bench_load)"
