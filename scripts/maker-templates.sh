#!/usr/bin/env bash
# The templates the advert maker's page offers for download, made at build
# time from the advert phosphor-make makes without inputs (the built-in one
# in the maker's font) by phosphor-capture --assets, in phosphor-make's
# input formats, never committed:
#   template-picture.png   the picture: the logo above, the two font strips below
#   template-message.txt   the message, its form and rules in the comments
#   template-logo.png      the logo alone, at square pixels
#   template-font.png      both font strips, white on black
# (the page downloads them as picture.png, message.txt, logo.png, font.png).
# usage: maker-templates.sh DIST PHOSPHOR_CAPTURE PHOSPHOR_MAKE
set -euo pipefail
if [[ $# -ne 3 ]]; then
  echo "usage: maker-templates.sh DIST PHOSPHOR_CAPTURE PHOSPHOR_MAKE" >&2
  exit 2
fi
dist=$1 capture=$2 make=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$make" --out "$scratch/made"
"$capture" --quiet --advert "$scratch/made/PHOSPHOR.advert" --assets "$scratch/assets"
mkdir -p "$dist"
cp "$scratch/assets/picture.png" "$dist/template-picture.png"
cp "$scratch/assets/message.txt" "$dist/template-message.txt"
cp "$scratch/assets/logo.png" "$dist/template-logo.png"
cp "$scratch/assets/font.png" "$dist/template-font.png"
