#!/usr/bin/env bash
# Builds the desktop player and runs the intro, with the player's options
# (phosphor --help). Esc ends it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target phosphor
exec build/default/bin/phosphor "$@"
