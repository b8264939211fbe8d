#!/usr/bin/env bash
# The web page phosphor-make makes for another advert (web/ of its output)
# must show the frames the virtual PC computes for that advert.
#   web/test/made-advert.sh NODE phosphor-make phosphor-test-advert phosphor-capture
set -euo pipefail
node="$1"
make_tool="$2"
inputs_tool="$3"
capture="$4"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir "$work/inputs"
"$inputs_tool" "$work/inputs"
"$make_tool" --message "$work/inputs/message.txt" --picture "$work/inputs/picture.png" --out "$work/made"
"$node" "$here/page.test.mjs" "$work/made/web" "$capture" "$work/made/PHOSPHOR.advert"
