#!/usr/bin/env bash
# Pages phosphor-make makes from logos of other tints than red (a gradient
# in amber, a JPEG photo in cyan, an outline in green over its own
# background, a colour's own tint): each must show the frames the virtual PC
# computes for its advert.
#   web/test/logo-adverts.sh NODE phosphor-make phosphor-logo-check phosphor-capture
set -euo pipefail
node="$1"
make_tool="$2"
logos_tool="$3"
capture="$4"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir "$work/logos"
"$logos_tool" cases "$work/logos"
# A made page names its board: the built-in message for another one.
"$make_tool" --template "$work/template"
sed 's/phosphor bbs/kettle bbs/' "$work/template/message.txt" >"$work/message.txt"
while read -r file options; do
  name="${file%.*}"
  echo "== $name $options"
  # shellcheck disable=SC2086 # the options are words
  "$make_tool" --logo "$work/logos/$file" $options --message "$work/message.txt" --name LOGO --out "$work/$name"
  "$node" "$here/page.test.mjs" "$work/$name/web" "$capture" "$work/$name/LOGO.advert"
done <<'CASES'
gradient_diffuse.png --dither diffuse --tint amber
photo_jpeg.jpg --tint cyan
outline_on_transparency.png --background #000040 --tint green
larger_than_the_area.png --tint #40c0ff
CASES
