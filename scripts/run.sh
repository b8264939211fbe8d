#!/usr/bin/env bash
# Builds the programs (the player, phosphor-capture, phosphor-make, the DOS
# program and the web pages with the advert maker's, but not the tests) and
# runs the intro in the player, with the player's options (phosphor --help).
# Esc ends it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target phosphor_programs
exec build/default/bin/phosphor "$@"
