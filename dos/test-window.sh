#!/usr/bin/env bash
# PHOSPHOR.COM in a DOSBox window on a virtual X display: a screenshot a few
# seconds in must be 4:3 and show one of the intro's frames as the virtual PC
# draws it; Esc, sent as a real key press, must end it with exit code 0, and
# the window must show the DOS text screen again afterwards.
#   dos/test-window.sh DOS_PROGRAMS_FOLDER phosphor-dos-frames
set -euo pipefail
programs="$1"
frames_tool="$2"
here="$(cd "$(dirname "$0")" && pwd)"
[[ -f "$programs/PHOSPHOR.COM" ]] || { echo "no $programs/PHOSPHOR.COM: build it first (cmake --build --preset default, or scripts/build-dos.sh)" >&2; exit 1; }

work="$(mktemp -d)"
dosbox_pid=""
xvfb_pid=""
cleanup() {
  if [[ -n "$dosbox_pid" ]] && kill -0 "$dosbox_pid" 2>/dev/null; then kill "$dosbox_pid"; fi
  if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A private X server. Xvfb picks a free display itself and writes its number,
# then a line feed, once it accepts clients; reading the whole line keeps the
# pipe open until then (xvfb-run -a guesses a number and can lose it to
# another server starting at the same moment).
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 2>"$work/xvfb.log" &
xvfb_pid=$!
read -r -t 20 display <&3 || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
exec 3<&-
export DISPLAY=":$display"
cp "$programs/PHOSPHOR.COM" "$work/"

"$here/dosbox.sh" "$work" max "PHOSPHOR.COM" \
  "IF ERRORLEVEL 1 ECHO nonzero>>CODE.TXT" "IF NOT ERRORLEVEL 1 ECHO zero>>CODE.TXT" \
  "ECHO Back at the prompt." "PAUSE" "PAUSE" &
dosbox_pid=$!

fail() {
  echo "$*" >&2
  echo "DOSBox said:" >&2
  cat "$work/dosbox.log" >&2 || true
  exit 1
}

window=""
for _ in $(seq 50); do
  window="$(xdotool search --name DOSBox 2>/dev/null | head -1 || true)"
  [[ -n "$window" ]] && break
  sleep 0.1
done
[[ -n "$window" ]] || fail "no DOSBox window appeared"

# A few seconds into the intro: some 200 frames at 70 a second.
sleep 3
timeout 10 import -window "$window" -depth 8 "ppm:$work/intro.ppm"
# The picture of a 4:3 monitor: 320 x 200 pixels 1.2 times taller than wide.
read -r shot_width shot_height < <(identify -format '%w %h\n' "$work/intro.ppm")
(( shot_width * 3 == shot_height * 4 )) || fail "the window is ${shot_width} x ${shot_height}, not 4:3"
"$frames_tool" match "$work/intro.ppm" 1500 || fail "the window does not show a frame of the intro"

# Released again before the keyboard repeats it: one Esc stays in the BIOS
# buffer, which the intro never reads; the first PAUSE takes it.
xdotool windowfocus --sync "$window"
xdotool keydown Escape
sleep 0.1
xdotool keyup Escape
for _ in $(seq 50); do
  [[ -s "$work/CODE.TXT" ]] && break
  sleep 0.1
done
[[ -s "$work/CODE.TXT" ]] || fail "the intro did not end on Esc"
code="$(tr -d '\r\n ' < "$work/CODE.TXT")"
[[ "$code" == "zero" ]] || fail "the intro ended with a code other than 0 ($code)"

# The text screen: the prompt's grey characters on black, no other colour.
sleep 0.5
kill -0 "$dosbox_pid" 2>/dev/null || fail "DOSBox ended before the text screen could be seen"
timeout 10 import -window "$window" -depth 8 "ppm:$work/text.ppm"
python3 - "$work/text.ppm" <<'PY' || fail "the window does not show the text screen after the intro"
import sys
data = open(sys.argv[1], "rb").read()
fields = data.split(maxsplit=4)
width, height, pixels = int(fields[1]), int(fields[2]), fields[4]
colours = {}
for i in range(0, width * height * 3, 3):
    colour = pixels[i:i + 3]
    colours[colour] = colours.get(colour, 0) + 1
black, grey = bytes((0, 0, 0)), bytes((170, 170, 170))
others = sum(n for c, n in colours.items() if c not in (black, grey))
print(f"text screen: {colours.get(grey, 0)} grey and {others} other non-black pixels of {width * height}")
sys.exit(0 if colours.get(grey, 0) > 0 and others == 0 else 1)
PY

for _ in $(seq 10); do
  kill -0 "$dosbox_pid" 2>/dev/null || break
  xdotool key Return
  sleep 0.3
done
wait "$dosbox_pid" || true
dosbox_pid=""
echo "the intro showed its frames, ended on Esc with code 0 and left the text screen"
