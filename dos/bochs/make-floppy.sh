#!/usr/bin/env bash
# A boot floppy for the tests under Bochs: the DOS stand-in (stub.S), then a
# .COM program as the build made it, with its packed advert block at the end
# (PROGRAM.elf gives its symbols), on a 1.44 MB image (run.py fills in the
# stand-in's settings).
#   dos/bochs/make-floppy.sh STUB.elf PROGRAM.elf PROGRAM.COM OUT.IMG [--without-reopen]
# With --without-reopen the program's reopen_segment_limits returns right
# after its CLI: the control case, which the hostile timer must make fault.
set -euo pipefail
stub="$1"
program="$2"
com="$3"
out="$4"
variant="${5:-}"
tmp="$(mktemp "$out.XXXXXX")"
trap 'rm -f "$tmp" "$tmp.com"' EXIT

objcopy -O binary "$stub" "$tmp"
cp "$com" "$tmp.com"
if [[ "$variant" == --without-reopen ]]; then
  address="$(nm "$program" | awk '$3 == "reopen_segment_limits" { print $1 }')"
  [[ -n "$address" ]] || { echo "$program has no reopen_segment_limits" >&2; exit 1; }
  # The .COM starts at offset 100h; past the CLI (FAh) goes a RETL (66h C3h).
  offset=$((16#$address - 0x100 + 1))
  first="$(od -An -tx1 -j $((offset - 1)) -N1 "$tmp.com" | tr -d ' ')"
  [[ "$first" == fa ]] || { echo "reopen_segment_limits does not start with CLI" >&2; exit 1; }
  printf '\x66\xc3' | dd of="$tmp.com" bs=1 seek="$offset" conv=notrunc status=none
fi
cat "$tmp.com" >> "$tmp"
truncate -s 1474560 "$tmp"
chmod 644 "$tmp"
sync "$tmp"
mv "$tmp" "$out"
