#!/usr/bin/env bash
# One .COM, one advert: RECORD.COM with its packed advert block damaged in
# each field of its header and in its packed bytes, and with another
# advert's plain block behind or in front of the packed one
# (dos/advert_cases.py), under DOSBox without a window. DOS and the desktop
# reader must agree on each: a program the desktop refuses, DOS refuses
# with the same line on standard output and exit code 1, before the
# display is touched; one the desktop plays, DOS plays frame for frame alike.
#   dos/test-damaged.sh DOS_PROGRAMS_FOLDER phosphor-capture phosphor-dos-frames phosphor-embed ASSETS_FOLDER
set -euo pipefail
programs="$1" capture="$2" frames_tool="$3" embed="$4" assets="$5"
here="$(cd "$(dirname "$0")" && pwd)"
[[ -f "$programs/RECORD.COM" ]] || { echo "no $programs/RECORD.COM: run scripts/build-dos.sh" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mapfile -t cases < <(python3 "$here/advert_cases.py" "$programs" "$capture" "$frames_tool" "$embed" "$assets" "$work")
commands=()
for entry in "${cases[@]}"; do
  read -r name frames <<<"$entry"
  # DOSBox opens a redirection even for an IF that fails: each only appends.
  commands+=("$name.COM $frames > $name.TXT" "IF NOT ERRORLEVEL 1 ECHO zero>>$name.XIT"
             "IF ERRORLEVEL 1 ECHO one>>$name.XIT" "IF ERRORLEVEL 2 ECHO more>>$name.XIT"
             "IF EXIST FRAMES.CRC REN FRAMES.CRC $name.FRM")
done
"$here/dosbox.sh" "$work" max "${commands[@]}"

python3 - "$here" "$work" "${cases[@]}" <<'CHECK'
import os
import sys

sys.path.insert(0, sys.argv[1])
import advert_cases  # noqa: E402

work = sys.argv[2]

problems = []
for entry in sys.argv[3:]:
    name = entry.split()[0]
    def read(extension):
        path = os.path.join(work, name + extension)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()
    code = read(".XIT")
    words = (code or b"").split()
    exit_code = None if not words else 2 if b"more" in words else 1 if b"one" in words else 0
    problem = advert_cases.agreement(work, name, read(".TXT") or b"", exit_code, read(".FRM"))
    if problem:
        problems.append(problem)
if problems:
    print("\n".join(problems), file=sys.stderr)
    sys.exit(1)
print(f"DOS and the desktop reader agree on all {len(sys.argv) - 3} programs")
CHECK
