#!/usr/bin/env bash
# Runs DOS commands in DOSBox with drive C: on a folder, then quits.
#   dos/dosbox.sh FOLDER CYCLES COMMAND...
# CYCLES is DOSBox's cycles setting ("max", "fixed 30000"); PHOSPHOR_DOSBOX_CORE
# picks its CPU core (auto unless set: normal runs one instruction a cycle,
# the steady measure dos/bench.sh --parts needs). The machine has
# no EMS, so that no memory manager can hold the CPU in virtual-8086 mode,
# where the intro refuses to run. Mode 13h's 320 x 200 fills a 4:3 screen, so
# its pixels are 1.2 times taller than wide: aspect=true shows the doubled
# 640 x 400 picture in a 640 x 480 window, each source row two or three
# window rows high, as on the monitor. With DISPLAY unset,
# DOSBox runs without a window. Its settings and the folder's files stay in
# FOLDER (dosbox.conf; HOME points there so the user's own settings are
# neither read nor written).
set -euo pipefail
folder="$(cd "$1" && pwd)"
cycles="$2"
shift 2

{
  cat <<CONF
[sdl]
fullscreen=false
output=surface
autolock=false
waitonerror=false
[dosbox]
machine=svga_s3
memsize=16
[render]
frameskip=0
aspect=true
scaler=normal2x
[cpu]
core=${PHOSPHOR_DOSBOX_CORE:-auto}
cputype=auto
cycles=$cycles
[mixer]
nosound=true
[speaker]
pcspeaker=false
[dos]
xms=true
ems=false
umb=true
[autoexec]
MOUNT C "$folder"
C:
CONF
  for command in "$@"; do printf '%s\n' "$command"; done
  echo EXIT
} > "$folder/dosbox.conf"

if [[ -z "${DISPLAY:-}" ]]; then
  export SDL_VIDEODRIVER=dummy
fi
export SDL_AUDIODRIVER=dummy
HOME="$folder" exec dosbox -conf "$folder/dosbox.conf" >"$folder/dosbox.log" 2>&1
