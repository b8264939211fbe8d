#!/usr/bin/env bash
# Builds everything and runs every test: the optimised build with the
# system tests (window, DOS, browser), then the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== default build"
cmake --preset default >/dev/null
cmake --build --preset default
# The DOS program and the web page are built by their own toolchains; the
# system tests of the default build run them.
for extra in scripts/build-dos.sh scripts/build-web.sh; do
  if [[ -x "$extra" ]]; then
    echo "== $extra"
    "$extra"
  fi
done
ctest --preset default

echo "== sanitize build"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize
