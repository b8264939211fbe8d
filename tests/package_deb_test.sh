#!/usr/bin/env bash
# `cpack -G DEB` from the build: the package declares the libraries its
# programs link (dpkg-shlibdeps), libzip, which phosphor-make --zip loads
# itself, and ffmpeg as a recommendation, its
# description names every program it holds, lintian finds no error in it,
# and it installs into a scratch root with dpkg, runs from there and is
# purged without a trace. The scratch root keeps the test
# off the machine's own package database, so it needs no root.
# It also asks the desktop's tools what the installed file types and entry
# make of an advert and a DOS program.
#   package_deb_test.sh BUILD_DIR VERSION APP_ID
set -euo pipefail
build=$1 version=$2 app_id=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in cpack dpkg dpkg-deb dpkg-shlibdeps lintian update-mime-database update-desktop-database xdg-mime gio; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/packages.txt lists its package)"
done

cpack -G DEB -B "$scratch/out" --config "$build/CPackConfig.cmake" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack -G DEB"; }
arch=$(dpkg --print-architecture)
deb=$scratch/out/phosphor_${version}_$arch.deb
[[ -f $deb ]] || { ls "$scratch/out"; fail "no $deb"; }

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version), not $version"
depends=$(field Depends)
for library in libsdl2 libpng16 libgif libzip libstdc++6 libc6; do
  [[ $depends == *"$library"* ]] || fail "Depends does not name $library: $depends"
done
[[ $(field Recommends) == ffmpeg ]] || fail "Recommends: $(field Recommends), not ffmpeg"
# Installable here: every package it depends on is installed on this machine.
for package in $(sed 's/([^)]*)//g; s/,/ /g' <<<"$depends"); do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
    fail "Depends names $package, which is not installed here"
done
contents=$(dpkg-deb -c "$deb")
grep -q " ./usr/share/doc/phosphor/copyright$" <<<"$contents" || fail "no /usr/share/doc/phosphor/copyright"
# The description names every program the package holds.
programs=$(sed -n 's|.* \./usr/bin/\([^/]\+\)$|\1|p' <<<"$contents")
[[ -n $programs ]] || fail "the package holds no program in /usr/bin"
description=$(field Description)
for program in $programs; do
  grep -qE "(^|[^-[:alnum:]])$program([^-[:alnum:]]|$)" <<<"$description" ||
    fail "the package's description does not name $program: $description"
done

# lintian: no errors; its warnings are shown.
lintian --fail-on error "$deb" >"$scratch/lintian.log" 2>&1 ||
  { cat "$scratch/lintian.log"; fail "lintian reports errors"; }
grep -v "root privileges" "$scratch/lintian.log" || true

# Install into a scratch root (its own empty package database; the
# libraries are the machine's), run the capture tool from there, purge.
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
dpkg=(dpkg --root="$root" --force-not-root --force-depends)
"${dpkg[@]}" -i "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -i"; }
[[ $("${dpkg[@]}" -s phosphor | sed -n 's/^Status: //p') == "install ok installed" ]] ||
  fail "dpkg does not list phosphor as installed"
"$root/usr/bin/phosphor" --version | grep -qx "phosphor $version" || fail "the installed phosphor --version"
"$root/usr/bin/phosphor-capture" --quiet --frames 1 --png "$scratch/png" || fail "the installed phosphor-capture"
head -c 8 "$scratch/png/frame_00001.png" | cmp -s - <(printf '\211PNG\r\n\032\n') ||
  fail "the installed phosphor-capture wrote no PNG"

# The desktop knows the file types it installs, and opens them with the
# player: the databases that shared-mime-info's and desktop-file-utils'
# triggers would build, built from a copy of the installed folders (the
# root stays as dpkg left it, for the purge below), asked through xdg-mime as
# a GNOME desktop asks (gio).
share=$scratch/share
mkdir -p "$share" "$scratch/home"
cp -r "$root/usr/share/mime" "$root/usr/share/applications" "$share/"
update-mime-database "$share/mime" >/dev/null 2>&1 || fail "update-mime-database on the installed type"
update-desktop-database "$share/applications" || fail "update-desktop-database on the installed entry"
desktop_env=(env -i PATH="$PATH" HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/data"
             XDG_CONFIG_HOME="$scratch/home/config" XDG_CONFIG_DIRS="$scratch/home/config"
             XDG_DATA_DIRS="$share" XDG_CURRENT_DESKTOP=GNOME)
if [[ -x $root/usr/bin/phosphor-make ]]; then
  "$root/usr/bin/phosphor-make" --name KETTLE --out "$scratch/made" || fail "the installed phosphor-make"
else
  # A build without the maker: the block's first bytes are what tells.
  mkdir "$scratch/made"
  printf 'PHOSPHOR ADVERT\032\001\000' >"$scratch/made/KETTLE.advert"
  : >"$scratch/made/KETTLE.COM"
fi
cp "$scratch/made/KETTLE.advert" "$scratch/made/advert-without-a-name"
#   file | its type
mime_cases=(
  "KETTLE.advert|application/x-phosphor-advert"
  "advert-without-a-name|application/x-phosphor-advert"
  "KETTLE.COM|application/x-msdos-program"
)
for case in "${mime_cases[@]}"; do
  IFS='|' read -r file type <<<"$case"
  echo "case: xdg-mime query filetype $file"
  found=$("${desktop_env[@]}" xdg-mime query filetype "$scratch/made/$file")
  [[ $found == "$type" ]] || fail "xdg-mime calls $file $found, not $type"
  found=$("${desktop_env[@]}" xdg-mime query default "$type")
  [[ $found == "$app_id.desktop" ]] || fail "xdg-mime opens $type with '$found', not $app_id.desktop"
done
"${dpkg[@]}" --purge phosphor >>"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg --purge"; }
left=$(cd "$root" && find . -mindepth 1 -not -path './var' -not -path './var/lib' -not -path './var/lib/dpkg' \
       -not -path './var/lib/dpkg/*' | sort)
[[ -z $left ]] || fail "dpkg --purge left: $left"
! grep -q '^phosphor\.' <<<"$(ls "$root/var/lib/dpkg/info")" || fail "dpkg --purge left phosphor's control files"
if grep -q "^Status: install" <<<"$("${dpkg[@]}" -s phosphor 2>/dev/null)"; then
  fail "dpkg still lists phosphor as installed after the purge"
fi

echo "debian package: all passed"
