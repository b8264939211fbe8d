#!/usr/bin/env bash
# `cmake --install` into a scratch prefix: every program, its man page, the
# desktop entry, the icons, the metainfo and the documentation are in place,
# each program runs from there and prints the build's version, and each file
# passes the validator its format has. The metainfo provides and names every
# installed program, and the installed player's window, on a private X
# server, has the class that the desktop entry's StartupWMClass names.
#   install_test.sh BUILD_DIR VERSION APP_ID
set -euo pipefail
build=$1 version=$2 app_id=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in mandoc groff desktop-file-validate appstreamcli Xvfb xdotool xprop; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/packages.txt lists its package)"
done

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" || { cat "$scratch/install.log"; fail "cmake --install"; }

# Each installed program prints "NAME VERSION", and has a man page, which
# both formatters read without a warning.
programs=$(ls "$prefix/bin")
for expected in phosphor phosphor-capture; do
  grep -qx "$expected" <<<"$programs" || fail "bin/$expected not installed (bin/ has: $programs)"
done
for program in $programs; do
  out=$("$prefix/bin/$program" --version) || fail "$program --version failed"
  [[ $out == "$program $version" ]] || fail "$program --version printed '$out', not '$program $version'"
  pages=("$prefix"/share/man/man[1-8]/"$program".[1-8].gz)
  [[ -f ${pages[0]} ]] || fail "no man page for $program"
  page=${pages[0]}
  lint=$(mandoc -T lint -W warning "$page" 2>&1) || true
  [[ -z $lint ]] || fail "mandoc -T lint: $lint"
  lint=$(zcat "$page" | groff -man -ww -z 2>&1) || true
  [[ -z $lint ]] || fail "groff -man -ww -z $page: $lint"
  grep -q "^\.TH .*\"Phosphor $version\"" <<<"$(zcat "$page")" || fail "$page does not name version $version"
done

desktop=$prefix/share/applications/$app_id.desktop
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
[[ -f $desktop ]] || fail "no desktop entry $desktop"
[[ -f $metainfo ]] || fail "no metainfo $metainfo"
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[[ -z $out ]] || fail "desktop-file-validate: $out"
# The entry opens a file it is given: an advert, or a DOS program carrying one.
grep -qx "Exec=phosphor %f" "$desktop" || fail "the desktop entry does not start phosphor with the file (%f)"
mime_types=$(sed -n 's/^MimeType=//p' "$desktop")
for type in application/x-phosphor-advert application/x-msdos-program; do
  [[ ";$mime_types" == *";$type;"* ]] || fail "the desktop entry does not open $type (MimeType=$mime_types)"
  grep -q "<mime-type type=\"$type\">" "$prefix/share/mime/packages/$app_id.xml" ||
    fail "share/mime/packages/$app_id.xml does not describe $type"
done
grep -qx "Icon=$app_id" "$desktop" || fail "the desktop entry does not name the icon $app_id"
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate --no-net: $out"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo does not list release $version"
# The metainfo provides every installed program and its description names each.
description=$(sed -n '/<description>/,/<\/description>/p' "$metainfo" | sed -n '1,/<\/description>/p')
for program in $programs; do
  grep -q "<binary>$program</binary>" "$metainfo" || fail "the metainfo's <provides> leaves out $program"
  grep -qE "(^|[^-[:alnum:]])$program([^-[:alnum:]]|$)" <<<"$description" ||
    fail "the metainfo's description does not name $program"
done
provided=$(grep -c "<binary>" "$metainfo")
[[ $provided == $(wc -l <<<"$programs") ]] || fail "the metainfo provides $provided programs; bin/ has: $programs"

# The installed player's window, on a private X server, has the class the
# desktop entry's StartupWMClass names, so a shell ties it to the entry.
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[[ -n $wm_class ]] || fail "the desktop entry has no StartupWMClass"
Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp 9>"$scratch/display" 2>/dev/null &
xvfb=$!
player=
stop_x() {
  local pid
  for pid in $player $xvfb; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  player= xvfb=
}
trap 'stop_x; rm -rf "$scratch"' EXIT
for _ in $(seq 200); do [[ -s $scratch/display ]] && break; sleep 0.05; done
[[ -s $scratch/display ]] || fail "Xvfb did not start"
export DISPLAY=:$(head -n 1 "$scratch/display")
env -u SDL_VIDEO_X11_WMCLASS -u SDL_VIDEO_WAYLAND_WMCLASS SDL_VIDEODRIVER=x11 "$prefix/bin/phosphor" \
  >/dev/null 2>"$scratch/player.err" &
player=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^phosphor bbs$' | head -n 1) ||
  fail "no window named after the board (phosphor bbs) appeared: $(<"$scratch/player.err")"
shown=$(xprop -id "$window" WM_CLASS)
# WM_CLASS(STRING) = "instance", "class": the class is the second.
class=$(sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p' <<<"$shown")
[[ $class == "$wm_class" ]] || fail "the window's class is '$class' ($shown), the desktop entry's StartupWMClass '$wm_class'"
stop_x

# The icons: one PNG of each size of the hicolor theme, as big as its folder says.
for size in 16 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png
  [[ -f $icon ]] || fail "no $size x $size icon"
  python3 - "$icon" "$size" <<'PYTHON' || fail "$icon is not a $size x $size RGBA PNG"
import struct, sys
data = open(sys.argv[1], "rb").read()
size = int(sys.argv[2])
assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR"
width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
assert (width, height, depth, colour) == (size, size, 8, 6), (width, height, depth, colour)
PYTHON
done

doc=$prefix/share/doc/phosphor
# The README beside every file of docs/ it names.
cited=$(grep -o 'docs/[A-Za-z0-9_.-]*[A-Za-z0-9]' "$doc/README.md" | sort -u)
[[ -n $cited ]] || fail "the installed README.md names no file of docs/"
for file in README.md LICENSE $cited; do
  [[ -f $doc/$file ]] || fail "$doc/$file not installed"
done
grep -q "MIT License" "$doc/LICENSE" || fail "LICENSE is not the MIT licence"

echo "install: all passed"
