#!/usr/bin/env bash
# The templates the advert maker's page offers for download, made at build
# time from the built-in advert by phosphor-capture --assets, in
# phosphor-make's input formats, never committed:
#   template-picture.png   the picture: the logo above, the font strip below
#   template-message.txt   the message, its form and rules in the comments
#   template-logo.png      the logo alone, at square pixels
#   template-font.png      both font strips, white on black
# (the page downloads them as picture.png, message.txt, logo.png, font.png).
# usage: maker-templates.sh DIST PHOSPHOR_CAPTURE
set -euo pipefail
if [[ $# -ne 2 ]]; then
  echo "usage: maker-templates.sh DIST PHOSPHOR_CAPTURE" >&2
  exit 2
fi
dist=$1 capture=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$capture" --quiet --assets "$scratch/assets"
mkdir -p "$dist"
cp "$scratch/assets/picture.png" "$dist/template-picture.png"
cp "$scratch/assets/message.txt" "$dist/template-message.txt"
cp "$scratch/assets/logo.png" "$dist/template-logo.png"
cp "$scratch/assets/font.png" "$dist/template-font.png"
