#!/usr/bin/env bash
# The intro's speed under DOSBox at fixed CPU speeds, two ways:
# - frames/s: BENCH.COM runs the frame loop without the retrace wait for 5
#   seconds of the BIOS timer and reports frames and ticks;
# - missed: BENCH.COM R waits for the retrace as the intro does and counts
#   the retraces that passed without a new frame over frames 1 to 1,465
#   (two passes through the message, each page's fade and ink erase).
# With --parts, what each part of the frame costs under DOSBox's normal core,
# where a cycle is one instruction: BENCH.COM alone and with each part run
# twice a frame (BENCH.COM M, H, C, T, O, V, P) at CYCLES, the part's cost
# being the difference in cycles a frame.
# Not part of the tests.
#   scripts/build-dos.sh && dos/bench.sh [CYCLES...]
#   dos/bench.sh --parts [CYCLES]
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

# Cycles a frame at the given setting from BENCH.COM's frames and ticks.
cycles_a_frame() {
  local cycles="$1" frames="$2" ticks="$3"
  # The BIOS timer ticks 1,193,182 / 65,536 times a second.
  awk -v c="$cycles" -v f="$frames" -v t="$ticks" 'BEGIN { printf "%.0f", c * 1000 * t * 65536 / (f * 1193182) }'
}

if [[ "${1:-}" == --parts ]]; then
  cycles="${2:-20000}"
  export PHOSPHOR_DOSBOX_CORE=normal
  read -r frames ticks < <(run_bench "$cycles")
  whole=$(cycles_a_frame "$cycles" "$frames" "$ticks")
  printf 'normal core, fixed %s cycles: the frame %s cycles (%s frames in %s ticks)\n' "$cycles" "$whole" "$frames" "$ticks"
  rest=$whole
  for part in M:mosaic H:row-wave C:column-wave T:tile O:overlay V:copy-to-video-memory P:palette-upload; do
    read -r frames ticks < <(run_bench "$cycles" "${part%%:*}")
    cost=$(( $(cycles_a_frame "$cycles" "$frames" "$ticks") - whole ))
    rest=$(( rest - cost ))
    awk -v n="${part#*:}" -v c="$cost" -v w="$whole" 'BEGIN { printf "%-22s %8d cycles  %5.1f %%\n", n, c, 100 * c / w }'
  done
  awk -v c="$rest" -v w="$whole" 'BEGIN { printf "%-22s %8d cycles  %5.1f %%\n", "the rest", c, 100 * c / w }'
  exit 0
fi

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
