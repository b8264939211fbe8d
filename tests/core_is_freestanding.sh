#!/usr/bin/env bash
# The core must build for 16-bit DOS and WebAssembly unchanged, so it may
# need nothing from a hosted runtime: no heap, no exceptions, no RTTI, no
# guarded statics, no global constructors. Checks the built library.
set -euo pipefail
library=$(realpath "$1")
sanitized=${2:-OFF}
status=0

symbols() { nm "$@" --demangle "$library" 2>/dev/null | awk 'NF >= 2 { $1=""; sub(/^ /, ""); print }' |
              sed -E 's/^[A-Za-z] //; s/\(.*//' | sort -u; }

# Everything the core leaves undefined must be a platform service or one of
# the two block operations each platform provides.
while read -r symbol; do
  case "$symbol" in
    platform::*|memcpy|memset) ;;
    __asan*|__ubsan*|__sanitizer*) [[ $sanitized == ON ]] || { echo "needs $symbol"; status=1; } ;;
    *) echo "the core needs $symbol from outside"; status=1 ;;
  esac
done < <(comm -23 <(symbols --undefined-only) <(symbols --defined-only))

# A global constructor shows as an initialiser section in an object. The
# sanitizers give every object one of their own, so only a plain build tells.
[[ $sanitized == ON ]] && { [[ $status == 0 ]] && echo "the core needs no hosted runtime"; exit $status; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && ar x "$library")
for object in "$tmp"/*.o; do
  if readelf -S -W "$object" | grep -qE '\.(init_array|ctors)'; then
    echo "$(basename "$object") has a global constructor"
    status=1
  fi
done
[[ $status == 0 ]] && echo "the core is freestanding"
exit $status
