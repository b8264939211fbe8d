#!/usr/bin/env bash
# Made adverts of what only a made advert holds (support/made_advert.hpp in
# tests/: messages of other shapes, other tints, the second font strip):
# each carried in a copy of the page phosphor-make makes must show the
# frames the virtual PC computes for it.
#   web/test/made-adverts.sh NODE phosphor-make phosphor-test-advert phosphor-capture
set -euo pipefail
node="$1"
make_tool="$2"
inputs_tool="$3"
capture="$4"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The page is made for another board, as a made page is.
mkdir "$work/inputs"
"$inputs_tool" "$work/inputs"
"$make_tool" --message "$work/inputs/message.txt" --picture "$work/inputs/picture.png" --out "$work/made"
mkdir "$work/adverts"
names=$("$inputs_tool" adverts "$work/adverts")
for name in $names; do
  echo "== $name"
  cp -r "$work/made/web" "$work/$name"
  "$inputs_tool" carry "$work/adverts/$name.advert" "$work/made/web/phosphor.wasm" "$work/$name/phosphor.wasm"
  "$node" "$here/page.test.mjs" "$work/$name" "$capture" "$work/adverts/$name.advert"
done
