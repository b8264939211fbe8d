#!/usr/bin/env bash
# PHOSPHOR.COM with too little free memory, under DOSBox without a window:
# LOADFIX holds memory back so that DOS gives the program a block shorter
# than its 64 KB segment or than the block it keeps, or so that the first,
# the second or the last of the five buffers cannot be had. Each time
# standard output must receive exactly "SICK?", LF, CR, the exit code must be
# 1, and the program must end rather than hang.
#   dos/test-failure.sh DOS_PROGRAMS_FOLDER
set -euo pipefail
programs="$1"
here="$(cd "$(dirname "$0")" && pwd)"
[[ -f "$programs/PHOSPHOR.COM" ]] || { echo "no $programs/PHOSPHOR.COM: build it first (cmake --build --preset default, or scripts/build-dos.sh)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$programs/PHOSPHOR.COM" "$work/"

# Free conventional memory in KB, as MEM reports it into the file $1.
free_kb() { [[ -f "$1" ]] && tr -d '\r' < "$1" | sed -n 's/^ *\([0-9]*\) Kb free conventional memory.*/\1/p'; }

# Runs DOS commands, failing when DOSBox has not ended within 30 s (it
# needs about one).
run_dos() {
  local code=0
  timeout 30 "$here/dosbox.sh" "$work" max "$@" || code=$?
  if [[ $code -eq 124 ]]; then
    echo "DOSBox did not end within 30 s: the program hung" >&2
    return 1
  fi
  return $code
}

# KB left free for the program, and what runs short there.
free_cases=(
  45 "the block, shorter than the program's 64 KB segment"
  60 "the block, just short of the program's 64 KB segment"
  80 "the block, a whole segment but short of the 100 KB the program keeps"
  132 "the first buffer"
  200 "the second buffer"
  400 "the last buffer"
)

run_dos "MEM > MEM.TXT"
total="$(free_kb "$work/MEM.TXT")"
[[ -n "$total" ]] || { echo "MEM reported no free conventional memory" >&2; exit 1; }

commands=()
for ((i = 0; i < ${#free_cases[@]}; i += 2)); do
  kb="${free_cases[i]}"
  commands+=("LOADFIX -$((total - kb))" "MEM > MEM$kb.TXT" "PHOSPHOR.COM > OUT$kb.TXT"
             "IF ERRORLEVEL 2 ECHO above one>>CODE$kb.TXT"
             "IF ERRORLEVEL 1 IF NOT ERRORLEVEL 2 ECHO one>>CODE$kb.TXT"
             "IF NOT ERRORLEVEL 1 ECHO zero>>CODE$kb.TXT"
             "LOADFIX -F")
done
status=0
run_dos "${commands[@]}" || status=1

expected="$(printf 'SICK?\n\r' | od -An -tx1)"
for ((i = 0; i < ${#free_cases[@]}; i += 2)); do
  kb="${free_cases[i]}"
  what="with $kb KB free (short: ${free_cases[i + 1]})"
  free="$(free_kb "$work/MEM$kb.TXT" || true)"
  # LOADFIX and MEM round to KB differently: allow one KB either way.
  if [[ -z "$free" ]] || ((free < kb - 1 || free > kb + 1)); then
    echo "$what: MEM reported ${free:-nothing} KB free, so the case does not test what it says" >&2
    status=1
  fi
  actual="$(od -An -tx1 "$work/OUT$kb.TXT" 2>/dev/null || true)"
  if [[ "$actual" != "$expected" ]]; then
    echo "$what: standard output was [$actual ], expected [$expected ]" >&2
    status=1
  fi
  code=""
  [[ -f "$work/CODE$kb.TXT" ]] && code="$(tr -d '\r\n' < "$work/CODE$kb.TXT")"
  if [[ "$code" != "one" ]]; then
    echo "$what: the exit code was not 1 (${code:-no result})" >&2
    status=1
  fi
done
[[ $status -eq 0 ]] && echo "every way out of memory printed SICK? and ended with code 1"
exit $status
