#!/usr/bin/env bash
# Makes the DOS release, phosphor-VERSION-dos.zip, in build/release: the
# program PHOSPHOR.COM; FILE_ID.DIZ, its description for a BBS's file list;
# PHOSPHOR.TXT, what it is, what it needs and how to leave it; LICENSE.TXT;
# and SOURCE.ZIP, the sources of the commit checked out (git archive). The
# texts come from packaging/dos/ with DOS line ends (CR LF); the version from
# project() in CMakeLists.txt.
#
#   scripts/release.sh [--com PATH] [--out DIR]
#
# Without --com it builds PHOSPHOR.COM with scripts/build-dos.sh first.
# Every file in the zip carries the time of the commit, so the same commit
# and program give the same zip.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

com=
out=$root/build/release
while [ $# -gt 0 ]; do
    case "$1" in
        --com) com="$2"; shift 2 ;;
        --out) out="$2"; shift 2 ;;
        *) echo "usage: $0 [--com PATH] [--out DIR]" >&2; exit 2 ;;
    esac
done

version=$(sed -n 's/^project(phosphor VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "release: no project(phosphor VERSION ...) in CMakeLists.txt" >&2; exit 1; }
for tool in zip git python3; do
    command -v "$tool" >/dev/null || { echo "release: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
if [ -z "$com" ]; then
    "$root/scripts/build-dos.sh" >/dev/null
    com=$root/build/dos/bin/PHOSPHOR.COM
fi
[ -f "$com" ] || { echo "release: no program at $com" >&2; exit 1; }
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
    echo "release: note: SOURCE.ZIP holds the last commit, not the changes not yet committed" >&2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/zip"

# A text for DOS: the version filled in, CR LF line ends, and refused unless
# it is plain ASCII (code page 437 shows every character the same) within
# the width given.
dos_text() {
    local source=$1 target=$2 width=$3 max_lines=$4
    python3 - "$source" "$target" "$width" "$max_lines" "$version" <<'PYTHON'
import sys
source, target, width, max_lines, version = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
with open(source, "rb") as f:
    text = f.read().decode("ascii").replace("@VERSION@", version)
lines = text.rstrip("\n").split("\n")
for number, line in enumerate(lines, 1):
    if len(line) > width or any(not (32 <= ord(c) < 127) for c in line):
        sys.exit(f"release: {source}:{number}: longer than {width} columns or not printable ASCII")
if max_lines and len(lines) > max_lines:
    sys.exit(f"release: {source}: {len(lines)} lines, more than {max_lines}")
with open(target, "wb") as f:
    f.write(("\r\n".join(lines) + "\r\n").encode("ascii"))
PYTHON
}

cp "$com" "$work/zip/PHOSPHOR.COM"
# A BBS shows FILE_ID.DIZ in its file list: at most 10 lines of 45 characters.
dos_text "$root/packaging/dos/FILE_ID.DIZ" "$work/zip/FILE_ID.DIZ" 45 10
dos_text "$root/packaging/dos/PHOSPHOR.TXT" "$work/zip/PHOSPHOR.TXT" 80 0
dos_text "$root/LICENSE" "$work/zip/LICENSE.TXT" 80 0
git -C "$root" archive --format=zip --prefix="phosphor-$version/" -o "$work/zip/SOURCE.ZIP" HEAD

# DOS keeps local times; the zip says UTC.
stamp=$(git -C "$root" log -1 --format=%ct HEAD)
export TZ=UTC
touch -d "@$stamp" "$work/zip"/*
name="phosphor-$version-dos.zip"
(cd "$work/zip" && zip -q -X -9 "$work/$name" PHOSPHOR.COM PHOSPHOR.TXT FILE_ID.DIZ LICENSE.TXT SOURCE.ZIP)
mkdir -p "$out"
mv -f "$work/$name" "$out/$name.tmp"
mv -f "$out/$name.tmp" "$out/$name"
echo "$out/$name"
