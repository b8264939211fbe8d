#!/usr/bin/env bash
# Made adverts of what only a made advert holds (a message of one page of
# one line, of sixteen pages, of short pages; tints other than red; the
# second font strip; logo colours the built-in advert never uses): for each,
# RECORD.COM carrying it must draw frames 1 to 800 with the same CRCs as the
# virtual PC playing it.
#   dos/test-made-adverts.sh DOS_PROGRAMS_FOLDER phosphor-dos-frames phosphor-test-advert
set -euo pipefail
programs="$1"
frames_tool="$2"
inputs_tool="$3"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

names=$("$inputs_tool" adverts "$work")
for name in $names; do
  echo "== $name"
  "$here/test-frames.sh" "$programs" "$frames_tool" "$work/$name.advert"
done
