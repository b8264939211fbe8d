#!/usr/bin/env bash
# PHOSPHOR.COM with too little free memory, under DOSBox without a window:
# LOADFIX holds memory back so that the first (500 KB held) or the last
# (200 KB held) of the five buffers cannot be had. Each time standard output
# must receive exactly "SICK?", LF, CR, and the exit code must be 0.
#   dos/test-failure.sh DOS_PROGRAMS_FOLDER
set -euo pipefail
programs="$1"
here="$(cd "$(dirname "$0")" && pwd)"
[[ -f "$programs/PHOSPHOR.COM" ]] || { echo "no $programs/PHOSPHOR.COM: build it first (cmake --build --preset default, or scripts/build-dos.sh)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$programs/PHOSPHOR.COM" "$work/"

held=(500 200)
commands=()
for kb in "${held[@]}"; do
  commands+=("LOADFIX -$kb" "PHOSPHOR.COM > OUT$kb.TXT"
             "IF ERRORLEVEL 1 ECHO nonzero>>CODE$kb.TXT" "IF NOT ERRORLEVEL 1 ECHO zero>>CODE$kb.TXT"
             "LOADFIX -F")
done
"$here/dosbox.sh" "$work" max "${commands[@]}"

status=0
for kb in "${held[@]}"; do
  expected="$(printf 'SICK?\n\r' | od -An -tx1)"
  actual="$(od -An -tx1 "$work/OUT$kb.TXT" 2>/dev/null || true)"
  if [[ "$actual" != "$expected" ]]; then
    echo "with $kb KB held back, standard output was [$actual ], expected [$expected ]" >&2
    status=1
  fi
  code="$(tr -d '\r\n ' < "$work/CODE$kb.TXT" 2>/dev/null || true)"
  if [[ "$code" != "zero" ]]; then
    echo "with $kb KB held back, the exit code was not 0 (${code:-no result})" >&2
    status=1
  fi
done
[[ $status -eq 0 ]] && echo "both ways out of memory printed SICK? and ended with code 0"
exit $status
