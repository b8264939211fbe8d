#!/usr/bin/env bash
# The web page's pictures, made at build time from the intro by the host's
# own tools, never committed:
#   favicon.png, icon-192.png  the desktop icon (the logo's first letter)
#   og-image.png               the link preview, 1200 x 630: frame 116, the
#                              first page typed in full, the board's name on it
# usage: web-images.sh DIST PHOSPHOR_CAPTURE PHOSPHOR_ICON PHOSPHOR_PREVIEW
set -euo pipefail
if [[ $# -ne 4 ]]; then
  echo "usage: web-images.sh DIST PHOSPHOR_CAPTURE PHOSPHOR_ICON PHOSPHOR_PREVIEW" >&2
  exit 2
fi
dist=$1 capture=$2 icon=$3 preview=$4
preview_frame=116

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$dist"
"$capture" --quiet --frames "$preview_frame" --dump "$scratch/frame.raw"
"$preview" "$scratch/frame.raw" "$dist/og-image.png"
"$icon" 32 "$dist/favicon.png"
"$icon" 192 "$dist/icon-192.png"
