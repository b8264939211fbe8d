#!/usr/bin/env bash
# The host build configured by hand, without the presets, must build with
# warnings as errors in each build type given (Release unless told): the
# optimisers of -O3 and -Os see code that the presets' builds do not, and
# warn about it differently. Each type is built twice:
# - with Ninja, the DOS programs and the web page left out (the default
#   build covers them);
# - with CMake's default generator (Unix Makefiles), as a packager builds
#   it, everything included: the sub-builds then use that generator too,
#   which sees a file made in another folder only through its target.
#   scripts/check-build-types.sh [Release|MinSizeRel|Debug|RelWithDebInfo]...
set -euo pipefail
cd "$(dirname "$0")/.."
types=("$@")
[[ ${#types[@]} -gt 0 ]] || types=(Release)
for type in "${types[@]}"; do
  dir="build/check-${type,,}"
  echo "== $type build without the presets, with Ninja, warnings as errors ($dir)"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DPHOSPHOR_WERROR=ON \
        -DPHOSPHOR_DOS=OFF -DPHOSPHOR_WEB=OFF >/dev/null
  cmake --build "$dir" -j "${JOBS:-6}"

  dir="build/check-${type,,}-makefiles"
  echo "== $type build as a packager makes it: the default generator, everything ($dir)"
  cmake -S . -B "$dir" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE="$type" -DPHOSPHOR_WERROR=ON >/dev/null
  cmake --build "$dir" -j "${JOBS:-6}"
done
