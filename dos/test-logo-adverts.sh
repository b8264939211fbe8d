#!/usr/bin/env bash
# Adverts made by phosphor-make from logos of every kind (flat pixel art, a
# gradient dithered, a JPEG photo, an outline on transparency over its own
# background, grey, 16 bits a sample, larger than the area), each under
# another window tint: RECORD.COM carrying each must draw frames 1 to 800
# with the same CRCs as the virtual PC playing it.
#   dos/test-logo-adverts.sh DOS_PROGRAMS_FOLDER phosphor-dos-frames phosphor-make phosphor-logo-check
set -euo pipefail
programs="$1"
frames_tool="$2"
make_tool="$3"
logos_tool="$4"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir "$work/logos"
"$logos_tool" cases "$work/logos"
# logo file, then phosphor-make's options for it
while read -r file options; do
  name="${file%.*}"
  echo "== $name $options"
  # shellcheck disable=SC2086 # the options are words
  "$make_tool" --logo "$work/logos/$file" $options --name LOGO --out "$work/$name"
  "$here/test-frames.sh" "$programs" "$frames_tool" "$work/$name/LOGO.COM"
done <<'CASES'
flat_pixel_art.png
gradient_diffuse.png --dither diffuse --tint amber
photo_jpeg.jpg --tint cyan
outline_on_transparency.png --background #000040 --tint green
grey_8bit.png --dither ordered --tint grey
gradient_16bit.png --no-squash --tint magenta
larger_than_the_area.png --tint #40c0ff
CASES
