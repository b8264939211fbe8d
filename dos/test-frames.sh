#!/usr/bin/env bash
# RECORD.COM (the intro with a recording display) under DOSBox without a
# window writes the CRC-32 of frames 1 to 800 (frame bytes, then the DAC);
# they must equal those of the same frames on the virtual PC. With ADVERT
# (a .advert file or a program that carries one, such as a NAME.COM of
# phosphor-make), RECORD.COM and the virtual PC both play that advert.
#   dos/test-frames.sh DOS_PROGRAMS_FOLDER phosphor-dos-frames [ADVERT]
set -euo pipefail
programs="$1"
frames_tool="$2"
advert="${3:-}"
frames=800
here="$(cd "$(dirname "$0")" && pwd)"
[[ -f "$programs/RECORD.COM" ]] || { echo "no $programs/RECORD.COM: build it first (cmake --build --preset default, or scripts/build-dos.sh)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
host_frames=("$frames_tool")
if [[ -n "$advert" ]]; then
  "$frames_tool" com "$programs/RECORD.COM" "$advert" "$work/RECORD.COM"
  host_frames+=(--advert "$advert")
else
  cp "$programs/RECORD.COM" "$work/"
fi

"$here/dosbox.sh" "$work" max "RECORD.COM" \
  "IF ERRORLEVEL 1 ECHO nonzero>>CODE.TXT" "IF NOT ERRORLEVEL 1 ECHO zero>>CODE.TXT"
"${host_frames[@]}" crcs "$frames" "$work/host.crc"

if [[ ! -f "$work/FRAMES.CRC" ]]; then
  echo "RECORD.COM wrote no FRAMES.CRC; DOSBox said:" >&2
  cat "$work/dosbox.log" >&2
  exit 1
fi
size=$(stat -c %s "$work/FRAMES.CRC")
if [[ $size -ne $((4 * frames)) ]]; then
  echo "FRAMES.CRC holds $size bytes, not the $((4 * frames)) of $frames CRCs" >&2
  exit 1
fi
if ! cmp -s "$work/host.crc" "$work/FRAMES.CRC"; then
  byte=$(cmp "$work/host.crc" "$work/FRAMES.CRC" | sed -E 's/.*byte ([0-9]+).*/\1/' || true)
  echo "frame $(( (byte - 1) / 4 + 1 )) is the first that differs between DOS and the virtual PC" >&2
  exit 1
fi
code="$(tr -d '\r\n ' < "$work/CODE.TXT")"
if [[ "$code" != "zero" ]]; then
  echo "RECORD.COM ended with a code other than 0 ($code)" >&2
  exit 1
fi
echo "frames 1 to $frames are the same under DOS as on the virtual PC"
