#!/usr/bin/env bash
# Frames per second of the intro under DOSBox at fixed CPU speeds: BENCH.COM
# runs the frame loop without the retrace wait for 5 seconds of the BIOS
# timer and reports frames and ticks. Not part of the tests.
#   scripts/build-dos.sh && dos/bench.sh [CYCLES...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
programs="${PHOSPHOR_DOS_PROGRAMS:-$here/../build/dos/bin}"
[[ -f "$programs/BENCH.COM" ]] || { echo "no $programs/BENCH.COM: run scripts/build-dos.sh" >&2; exit 1; }
settings=("$@")
[[ ${#settings[@]} -gt 0 ]] || settings=(3000 6000 12000 25000 30000 50000)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$programs/BENCH.COM" "$work/"

printf '%-8s %8s %8s %10s\n' cycles frames ticks "frames/s"
lowest=""
for cycles in "${settings[@]}"; do
  rm -f "$work/BENCH.TXT"
  "$here/dosbox.sh" "$work" "fixed $cycles" BENCH.COM
  read -r frames ticks < <(tr -d '\r' < "$work/BENCH.TXT")
  # The BIOS timer ticks 1,193,182 / 65,536 times a second.
  fps=$(awk -v f="$frames" -v t="$ticks" 'BEGIN { printf "%.1f", f * 1193182 / 65536 / t }')
  printf '%-8s %8s %8s %10s\n' "$cycles" "$frames" "$ticks" "$fps"
  if [[ -z "$lowest" ]] && awk -v f="$fps" 'BEGIN { exit !(f >= 70) }'; then lowest=$cycles; fi
done
echo "lowest setting that holds 70 frames a second: ${lowest:-none of these}"
