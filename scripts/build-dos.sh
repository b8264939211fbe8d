#!/usr/bin/env bash
# Builds the DOS programs (PHOSPHOR.COM, and RECORD.COM and BENCH.COM for
# the tests and the benchmark) into build/dos/bin with the dos preset.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset dos >/dev/null
cmake --build --preset dos
ls -l build/dos/bin/*.COM
