#!/usr/bin/env bash
# Installs the browser tests' driver, playwright-core, into web/node_modules
# exactly as web/package-lock.json locks it (it drives Debian's chromium; it
# downloads no browser). Does nothing when the installed modules are as new
# as the lock file.
set -euo pipefail
cd "$(dirname "$0")/../web"
if [[ ! -d node_modules/playwright-core ]] || [[ package-lock.json -nt node_modules/.package-lock.json ]]; then
  npm ci --no-audit --no-fund --loglevel=error --ignore-scripts
fi
