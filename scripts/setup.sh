#!/usr/bin/env bash
# Installs every Debian package the build and the tests need, then the npm
# packages of web/package.json into web/node_modules, exactly as
# web/package-lock.json locks them (the advert maker's page takes code from
# them; scripts/install-web-test-driver.sh). Safe to run again: it installs
# only what is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# The npm packages go into the checkout as its owner, also when this runs
# as root, so that later builds and installs by that owner can change them.
npm_packages() {
  local owner
  owner=$(stat -c %U "$here/../web")
  if [[ $(id -u) -eq 0 && $owner != root ]]; then
    runuser -u "$owner" -- env HOME="$(getent passwd "$owner" | cut -d: -f6)" "$here/install-web-test-driver.sh"
  else
    "$here/install-web-test-driver.sh"
  fi
}

missing=()
while read -r package; do
  [[ -z "$package" || "$package" == \#* ]] && continue
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$package")
  fi
done <"$here/packages.txt"
# npm comes with some Node.js builds; Debian's own is a package of its own.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if ((${#missing[@]} == 0)); then
  echo "setup: every Debian package is installed"
  npm_packages
  exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
  echo "setup: missing packages; run as root:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
npm_packages
