#!/usr/bin/env bash
# Fails when compiled code of a DOS program addresses memory with 16-bit
# registers (SI, DI, BX, BP): such an access wraps inside 64 KB and misses
# every buffer past the program's segment (lea, which only computes, and the
# assembler's "lea 0(%si),%si" padding are fine). The start-up code, which runs
# before the segment limits are opened, is in its own section and exempt.
set -euo pipefail
elf="$1"
if hits=$(objdump -d -M i8086 -j .text "$elf" | grep -vE "\slea\s" | grep -E "\(%(si|di|bx|bp)[,)]"); then
  echo "$elf: 16-bit addressing in compiled code:" >&2
  echo "$hits" | head -20 >&2
  exit 1
fi
