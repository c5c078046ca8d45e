#!/usr/bin/env bash
# Remakes the README's pictures in docs/ from the built command: the bundled sample before and
# after the main job's settings, and a contact sheet of the four shapes and the four gain types on
# a crop of it. Installs what it needs (the main job's packages, ImageMagick and a font for the
# labels), builds the module and the command line, then renders.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh main
pkgs=()
command -v montage >/dev/null || pkgs+=(imagemagick)
[ -f /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ] || pkgs+=(fonts-dejavu-core)
if [ ${#pkgs[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${pkgs[@]}" >/dev/null
fi
bash scripts/build.sh main

orvane=./build/orvane
sample=samples/night-lights.png
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p docs

# Before and after, side by side: the main job's settings (scripts/run-main.sh).
"$orvane" render "$sample" "$work/after.png" --radius 20 --gain-type exp --gain 6 --shape regular-octagon --edge repeat
montage -font "$font" -pointsize 16 -fill white -background '#1c1c1c' \
  -label 'before' "$sample" -label 'orvane render --radius 20 --gain 6 --shape regular-octagon' "$work/after.png" \
  -tile 2x1 -geometry +4+4 -define png:exclude-chunks=date,time docs/before-after.png

# The contact sheet: one crop, the shapes in the first row (Exp, gain 6), the gain types in the
# second (octagon; each type at a gain that shows it).
crop="$work/crop.png"
convert "$sample" -crop 320x216+190+150 +repage "$crop"
args=()
for shape in regular-hexagon regular-octagon 12-gon 16-gon; do
  "$orvane" render "$crop" "$work/shape-$shape.png" --radius 12 --gain-type exp --gain 6 --shape "$shape"
  args+=(-label "--shape $shape" "$work/shape-$shape.png")
done
for pair in exp:6 gamma:2.2 glow-shine-only:3 glow:3; do
  type=${pair%%:*} gain=${pair#*:}
  "$orvane" render "$crop" "$work/gain-$type.png" --radius 12 --gain-type "$type" --gain "$gain" --shape regular-octagon
  args+=(-label "--gain-type $type --gain $gain" "$work/gain-$type.png")
done
montage -font "$font" -pointsize 13 -fill white -background '#1c1c1c' "${args[@]}" \
  -tile 4x2 -geometry +4+4 -define png:exclude-chunks=date,time docs/contact-sheet.png
echo "$(pwd)/docs/before-after.png"
echo "$(pwd)/docs/contact-sheet.png"
