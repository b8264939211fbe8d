#!/usr/bin/env bash
# Makes NAME.COM: the linked program as a flat binary, then its packed advert
# block appended, where the program finds it at start-up and a tool can
# replace it (docs/advert.md). Fails, leaving no file, when the program
# would be larger than LIMIT bytes.
#   make-com.sh PROGRAM.elf ADVERT.packed OUT.COM LIMIT
set -euo pipefail
elf="$1" packed="$2" out="$3" limit="$4"
temporary=$(mktemp "$out.partial-XXXXXX")
trap 'rm -f "$temporary" "$temporary.image"' EXIT
objcopy -O binary "$elf" "$temporary.image"
cat "$temporary.image" "$packed" >"$temporary"
bytes=$(stat -c %s "$temporary")
if ((bytes > limit)); then
  echo "$out would be $bytes bytes, more than $limit" >&2
  exit 1
fi
chmod 644 "$temporary"
sync "$temporary"
mv "$temporary" "$out"
