#!/usr/bin/env bash
# The host build configured by hand, without the presets, must build with
# warnings as errors in each build type given (Release unless told): the
# optimisers of -O3 and -Os see code that the presets' builds do not, and
# warn about it differently. The DOS programs and the web page are left
# out; the default build covers them.
#   scripts/check-build-types.sh [Release|MinSizeRel|Debug|RelWithDebInfo]...
set -euo pipefail
cd "$(dirname "$0")/.."
types=("$@")
[[ ${#types[@]} -gt 0 ]] || types=(Release)
for type in "${types[@]}"; do
  dir="build/check-${type,,}"
  echo "== $type build without the presets, warnings as errors ($dir)"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DPHOSPHOR_WERROR=ON \
        -DPHOSPHOR_DOS=OFF -DPHOSPHOR_WEB=OFF >/dev/null
  cmake --build "$dir" -j "${JOBS:-6}"
done
