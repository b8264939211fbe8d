#!/usr/bin/env bash
# Builds everything and runs every test: the optimised build, which also
# builds the DOS programs and the web page with their own toolchains, with
# the system tests (window, DOS, browser); the sanitizer build; the fuzz
# targets for 20 s each; and a Release build configured without the presets.
set -euo pipefail
cd "$(dirname "$0")/.."

# The browser tests drive chromium through playwright-core (web/package-lock.json).
if command -v npm >/dev/null 2>&1; then
  scripts/install-web-test-driver.sh
fi

echo "== default build"
cmake --preset default >/dev/null
cmake --build --preset default
ctest --preset default

echo "== sanitize build"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize

echo "== fuzz targets, 20 s each"
scripts/fuzz.sh 20

scripts/check-build-types.sh Release
