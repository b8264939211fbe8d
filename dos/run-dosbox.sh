#!/usr/bin/env bash
# Runs a DOS program of the intro in a DOSBox window (Esc ends the intro, any
# key then closes DOSBox):
#   dos/run-dosbox.sh [--cycles CYCLES] [FILE.COM]
# Without FILE.COM it runs the PHOSPHOR.COM the default build made
# (build/default/dos-build/bin), else the one scripts/build-dos.sh made
# (build/dos/bin); PHOSPHOR_DOS_PROGRAMS names another folder. FILE.COM is
# any program phosphor-make made (NAME.COM). CYCLES is DOSBox's cycles
# setting, "max" unless given.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
usage="usage: dos/run-dosbox.sh [--cycles CYCLES] [FILE.COM]"
refuse() {
  echo "run-dosbox.sh: $1" >&2
  echo "$usage" >&2
  exit 2
}

cycles=max program=
while (($# > 0)); do
  case $1 in
    -h | --help) echo "$usage"; exit 0 ;;
    --cycles)
      (($# > 1)) && [[ -n $2 ]] || refuse "--cycles needs a value (max, auto, or a number such as 30000)"
      cycles=$2
      shift 2 ;;
    -*) refuse "unknown option $1" ;;
    *)
      [[ -z $program ]] || refuse "one program at a time: $program and $1"
      program=$1
      shift ;;
  esac
done
# DOSBox's own words for its speed, or a number of cycles a millisecond.
[[ $cycles =~ ^(max|auto|(fixed )?[0-9]+)$ ]] || refuse "--cycles '$cycles': give max, auto or a number of cycles"

if [[ -n $program ]]; then
  [[ $program =~ \.[Cc][Oo][Mm]$ ]] || refuse "'$program' is not a DOS program (FILE.COM)"
  [[ -f $program && -r $program ]] || refuse "cannot read '$program'"
else
  for folder in "${PHOSPHOR_DOS_PROGRAMS:-}" "$here/../build/default/dos-build/bin" "$here/../build/dos/bin"; do
    if [[ -n $folder && -f $folder/PHOSPHOR.COM ]]; then
      program=$folder/PHOSPHOR.COM
      break
    fi
  done
  if [[ -z $program ]]; then
    echo "run-dosbox.sh: no PHOSPHOR.COM built: run cmake --preset default && cmake --build --preset default" \
         "(or scripts/build-dos.sh)" >&2
    exit 1
  fi
fi
[[ -n "${DISPLAY:-}" ]] || { echo "run-dosbox.sh: no X display to open a DOSBox window on" >&2; exit 1; }

# On drive C: the program keeps its own name when DOS can spell it (eight
# letters, digits, _ or -); any other name is run as PROGRAM.COM.
base=$(basename "$program")
base=${base%.*}
if [[ $base =~ ^[A-Za-z0-9_-]{1,8}$ ]]; then
  name=${base^^}.COM
else
  name=PROGRAM.COM
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/$name"
"$here/dosbox.sh" "$work" "$cycles" "$name" PAUSE
