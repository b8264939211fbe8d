#!/usr/bin/env bash
# Builds everything and runs every test: the optimised build with the
# system tests (window, DOS, browser), then the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
for preset in default sanitize; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
