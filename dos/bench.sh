#!/usr/bin/env bash
# The intro's speed under DOSBox at fixed CPU speeds, two ways:
# - frames/s: BENCH.COM runs the frame loop without the retrace wait for 5
#   seconds of the BIOS timer and reports frames and ticks;
# - missed: BENCH.COM R waits for the retrace as the intro does and counts
#   the retraces that passed without a new frame over frames 1 to 1,465
#   (two passes through the message, each page's fade and ink erase).
# Not part of the tests.
#   scripts/build-dos.sh && dos/bench.sh [CYCLES...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
programs="${PHOSPHOR_DOS_PROGRAMS:-$here/../build/dos/bin}"
[[ -f "$programs/BENCH.COM" ]] || { echo "no $programs/BENCH.COM: run scripts/build-dos.sh" >&2; exit 1; }
settings=("$@")
[[ ${#settings[@]} -gt 0 ]] || settings=(6000 8000 10000 12000 15000 20000 25000 30000)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$programs/BENCH.COM" "$work/"

# Runs BENCH.COM with the given arguments; prints the two numbers it wrote.
run_bench() {
  local cycles="$1"
  shift
  rm -f "$work/BENCH.TXT"
  "$here/dosbox.sh" "$work" "fixed $cycles" "BENCH.COM $*"
  [[ -f "$work/BENCH.TXT" ]] || { echo "BENCH.COM $* wrote no BENCH.TXT at $cycles cycles" >&2; exit 1; }
  tr -d '\r' < "$work/BENCH.TXT"
}

printf '%-8s %8s %8s %10s %8s\n' cycles frames ticks "frames/s" missed
lowest=""
lowest_on_time=""
for cycles in "${settings[@]}"; do
  read -r frames ticks < <(run_bench "$cycles")
  read -r shown missed < <(run_bench "$cycles" R)
  # The BIOS timer ticks 1,193,182 / 65,536 times a second.
  fps=$(awk -v f="$frames" -v t="$ticks" 'BEGIN { printf "%.1f", f * 1193182 / 65536 / t }')
  printf '%-8s %8s %8s %10s %8s\n' "$cycles" "$frames" "$ticks" "$fps" "$missed"
  [[ "$shown" == 1465 ]] || { echo "BENCH.COM R showed $shown frames, not 1465" >&2; exit 1; }
  if [[ -z "$lowest" ]] && awk -v f="$fps" 'BEGIN { exit !(f >= 70) }'; then lowest=$cycles; fi
  if [[ -z "$lowest_on_time" && "$missed" == 0 ]]; then lowest_on_time=$cycles; fi
done
echo "lowest setting that holds 70 frames a second: ${lowest:-none of these}"
echo "lowest setting that misses no retrace over frames 1 to 1,465: ${lowest_on_time:-none of these}"
