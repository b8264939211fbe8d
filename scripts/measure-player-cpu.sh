#!/usr/bin/env bash
# How much of one core the desktop player uses between frames: the player on
# a private Xvfb screen, its utime + stime from /proc over a few seconds
# after a warm-up, as a percentage of one core.
#
#   scripts/measure-player-cpu.sh [--screen WxH] [--window WxH] [--seconds N]
#                                 [--warm-up N] [--binary PATH]
#
# The window's first size follows the screen (a 1920x1080 screen gives a
# 960x720 window, 800x600 gives 640x480); --window resizes it, as a user
# would, e.g. to 1920x1080 for the size of a full screen (Xvfb has no window
# manager to carry out F11). Prints the window size, the CPU figure and the
# player's own statistics (frame rate, first frame shown).
set -euo pipefail
cd "$(dirname "$0")/.."

screen=1920x1080
resize=
seconds=10
warm_up=2
binary=build/default/bin/phosphor
while [ $# -gt 0 ]; do
    case "$1" in
        --screen) screen="$2"; shift 2 ;;
        --window) resize="$2"; shift 2 ;;
        --seconds) seconds="$2"; shift 2 ;;
        --warm-up) warm_up="$2"; shift 2 ;;
        --binary) binary="$2"; shift 2 ;;
        *) echo "usage: $0 [--screen WxH] [--window WxH] [--seconds N] [--warm-up N] [--binary PATH]" >&2; exit 2 ;;
    esac
done
[ -x "$binary" ] || { echo "no player at $binary: build it first (cmake --build --preset default --target phosphor)" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
player_pid=
cleanup() {
    [ -n "$player_pid" ] && kill "$player_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to the pipe.
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 2>/dev/null &
xvfb_pid=$!
read -r -t 10 display <&3 || { echo "Xvfb did not start" >&2; exit 1; }
exec 3<&-
export DISPLAY=":$display"

monotonic_ns() { python3 -c 'import time; print(time.monotonic_ns())'; }
launched_ns=$(monotonic_ns)
PHOSPHOR_STATS=1 "$binary" >/dev/null 2>"$work/stderr" &
player_pid=$!

window=
for _ in $(seq 500); do
    window=$(xdotool search --onlyvisible --name '^Phosphor$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.01
done
[ -n "$window" ] || { echo "no Phosphor window appeared" >&2; cat "$work/stderr" >&2; exit 1; }
# Keys sent to a window with XSendEvent are ignored; focus it and type.
xdotool windowfocus --sync "$window"
if [ -n "$resize" ]; then
    xdotool windowsize --sync "$window" "${resize%x*}" "${resize#*x}"
fi

ticks() { awk '{ print $14 + $15 }' "/proc/$player_pid/stat"; }
sleep "$warm_up"
start_ticks=$(ticks)
start_ns=$(date +%s%N)
sleep "$seconds"
end_ticks=$(ticks)
end_ns=$(date +%s%N)
size=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')

xdotool windowfocus --sync "$window" keydown Escape
for _ in $(seq 300); do
    kill -0 "$player_pid" 2>/dev/null || break
    sleep 0.01
done
kill -0 "$player_pid" 2>/dev/null && { echo "the player did not end on Esc" >&2; kill "$player_pid"; }
wait "$player_pid" || true
xdotool keyup Escape
player_pid=

hz=$(getconf CLK_TCK)
awk -v t=$((end_ticks - start_ticks)) -v hz="$hz" -v ns=$((end_ns - start_ns)) -v size="$size" \
    'BEGIN { printf "window %s: %.2f %% of one core over %.1f s\n", size, 100 * t / hz / (ns / 1e9), ns / 1e9 }'
grep '^phosphor:' "$work/stderr" || true
first_ns=$(sed -n 's/.*first_shown_monotonic_ns=\([0-9]*\).*/\1/p' "$work/stderr")
[ -n "$first_ns" ] && awk -v ms=$(((first_ns - launched_ns) / 1000)) \
    'BEGIN { printf "first frame shown %.1f ms after launch\n", ms / 1000 }'
true
