#!/usr/bin/env bash
# Builds the web page alone into web/dist/ (index.html, page.js, page.css and
# the module's phosphor.js and phosphor.wasm) with Debian's emscripten and
# the web preset, its pictures with the host's tools (scripts/web-images.sh),
# and installs the browser tests' driver. With --serve it
# then serves the page on http://127.0.0.1:8080/ (PORT=... for another port)
# until Ctrl+C. (The default build makes its own copy of the page for its
# tests, in build/default/web-build/dist.)
set -euo pipefail
cd "$(dirname "$0")/.."

# emscripten's optimiser runs on node and needs the modules Debian ships
# for it, which another Node.js build does not look for by itself.
if [[ -d /usr/share/nodejs ]]; then
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
fi

# The advert maker's page takes code from npm packages: installed first, so
# that the page is built with the intro's.
scripts/install-web-test-driver.sh
cmake --preset web >/dev/null
cmake --build --preset web
# The favicon and the link preview are drawn from the intro by host tools.
cmake --preset default >/dev/null
cmake --build --preset default --target phosphor-capture phosphor-icon phosphor-preview phosphor-make
scripts/web-images.sh web/dist build/default/bin/phosphor-capture build/default/bin/phosphor-icon \
  build/default/bin/phosphor-preview
if [[ -f web/dist/make.html ]]; then
  scripts/maker-templates.sh web/dist build/default/bin/phosphor-capture build/default/bin/phosphor-make
  # The maker page makes every program from the intro's own DOS program,
  # which it fetches from beside it: the default build's, as its tests use.
  if cmake --build --preset default --target phosphor_dos; then
    cp build/default/dos-build/bin/PHOSPHOR.COM web/dist/PHOSPHOR.COM
  else
    echo "build-web.sh: no DOS program built, so the advert maker page cannot make files" >&2
  fi
fi

bytes=$(cat web/dist/* | wc -c)
echo "web/dist: $bytes bytes"

if [[ "${1:-}" == "--serve" ]]; then
  exec node web/serve.mjs web/dist "${PORT:-8080}"
fi
