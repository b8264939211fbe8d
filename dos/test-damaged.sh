#!/usr/bin/env bash
# PHOSPHOR.COM with its packed advert block damaged, under DOSBox without a
# window: a changed last byte (the block's CRC-32, stored as the packed
# form's last literal) and a changed version of the packed form. Each time
# standard output must receive the one line saying why, and the exit code
# must be 1, before the display is touched.
#   dos/test-damaged.sh DOS_PROGRAMS_FOLDER
set -euo pipefail
programs="$1"
here="$(cd "$(dirname "$0")" && pwd)"
[[ -f "$programs/PHOSPHOR.COM" ]] || { echo "no $programs/PHOSPHOR.COM: run scripts/build-dos.sh" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

size=$(stat -c %s "$programs/PHOSPHOR.COM")
# The packed header starts with its magic; its version follows it.
header=$(grep -obUaP 'PHOSPHOR PACKED\x1A' "$programs/PHOSPHOR.COM" | cut -d: -f1 | tail -n 1)
flip() { # FILE OFFSET
  local byte
  byte=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
  printf "$(printf '\\%03o' $((byte ^ 0xFF)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
cp "$programs/PHOSPHOR.COM" "$work/CRC.COM"
flip "$work/CRC.COM" $((size - 1))
cp "$programs/PHOSPHOR.COM" "$work/VERSION.COM"
flip "$work/VERSION.COM" $((header + 16))

names=(CRC VERSION)
expected=("^advert: damaged advert block: its CRC-32 is [0-9A-F]{8}h, the block says [0-9A-F]{8}h"$'\r'"\$"
          "^advert: damaged packed advert block"$'\r'"\$")
commands=()
for name in "${names[@]}"; do
  commands+=("$name.COM > $name.TXT" "IF ERRORLEVEL 2 ECHO other>>$name.ERR" "IF NOT ERRORLEVEL 1 ECHO zero>>$name.ERR")
done
"$here/dosbox.sh" "$work" max "${commands[@]}"

status=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  output="$(cat "$work/$name.TXT" 2>/dev/null || true)"
  if ! grep -qE "${expected[$i]}" <<<"$output" || [[ $(wc -l <"$work/$name.TXT") != 1 ]]; then
    echo "$name: standard output was [$output], expected ${expected[$i]}" >&2
    status=1
  fi
  if [[ -s "$work/$name.ERR" ]]; then
    echo "$name: the exit code was not 1 ($(tr -d '\r\n' <"$work/$name.ERR"))" >&2
    status=1
  fi
done
[[ $status -eq 0 ]] && echo "both damaged blocks were refused with their line and code 1"
exit $status
