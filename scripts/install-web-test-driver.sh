#!/usr/bin/env bash
# Installs the npm packages of web/package.json into web/node_modules exactly
# as web/package-lock.json locks them: the code the advert maker's page is
# built from (lz4) and the browser tests' driver, playwright-core (it drives
# Debian's chromium; it downloads no browser). scripts/setup.sh runs it.
# Does nothing when the installed modules are as new as the lock file.
set -euo pipefail
cd "$(dirname "$0")/../web"
if [[ ! -d node_modules/playwright-core ]] || [[ package-lock.json -nt node_modules/.package-lock.json ]]; then
  npm ci --no-audit --no-fund --loglevel=error --ignore-scripts
fi
