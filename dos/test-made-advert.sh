#!/usr/bin/env bash
# An advert made by phosphor-make (another message, a changed logo pixel and
# glyph): RECORD.COM carrying the packed block of its NAME.COM must draw
# frames 1 to 800 with the same CRCs as the virtual PC playing that advert,
# which must differ from the built-in advert's frames.
#   dos/test-made-advert.sh DOS_PROGRAMS_FOLDER phosphor-dos-frames phosphor-make phosphor-test-advert
set -euo pipefail
programs="$1"
frames_tool="$2"
make_tool="$3"
inputs_tool="$4"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir "$work/inputs"
"$inputs_tool" "$work/inputs"
"$make_tool" --message "$work/inputs/message.txt" --picture "$work/inputs/picture.png" --name CUSTOM --out "$work/made"

"$frames_tool" crcs 800 "$work/builtin.crc"
"$frames_tool" --advert "$work/made/CUSTOM.COM" crcs 800 "$work/custom.crc"
if cmp -s "$work/builtin.crc" "$work/custom.crc"; then
  echo "the made advert's frames are those of the built-in advert" >&2
  exit 1
fi
"$here/test-frames.sh" "$programs" "$frames_tool" "$work/made/CUSTOM.COM"
