#!/usr/bin/env bash
# Runs PHOSPHOR.COM in a DOSBox window (Esc ends the intro, any key then
# closes DOSBox). Build it first: scripts/build-dos.sh && dos/run-dosbox.sh
#   dos/run-dosbox.sh [CYCLES]   (DOSBox's cycles setting, "max" unless given)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
programs="${PHOSPHOR_DOS_PROGRAMS:-$here/../build/dos/bin}"
[[ -f "$programs/PHOSPHOR.COM" ]] || { echo "no $programs/PHOSPHOR.COM: run scripts/build-dos.sh" >&2; exit 1; }
[[ -n "${DISPLAY:-}" ]] || { echo "no X display to open a DOSBox window on" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$programs/PHOSPHOR.COM" "$work/"
"$here/dosbox.sh" "$work" "${1:-max}" PHOSPHOR.COM PAUSE
