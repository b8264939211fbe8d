#!/usr/bin/env python3
"""scripts/release.sh: the DOS zip holds the program the build made, a
FILE_ID.DIZ a BBS can list, DOS texts (CR LF, 80 columns, plain ASCII) that
say what the program needs and how to leave it, and the sources of this
version; made twice from the same commit, it is the same zip.

    release_test.py SOURCE_DIR PHOSPHOR.COM VERSION
"""
import io
import os
import subprocess
import sys
import tempfile
import zipfile

SKIP = 77


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def dos_lines(name, data, width):
    """The lines of a DOS text, after checking its bytes."""
    if not data.endswith(b"\r\n"):
        fail(f"{name} does not end with CR LF")
    if data.replace(b"\r\n", b"").count(b"\n") or data.replace(b"\r\n", b"").count(b"\r"):
        fail(f"{name} has a line end that is not CR LF")
    lines = data[:-2].split(b"\r\n")
    for number, line in enumerate(lines, 1):
        if any(not 32 <= byte < 127 for byte in line):
            fail(f"{name}:{number}: a character that is not printable ASCII: {line!r}")
        if len(line) > width:
            fail(f"{name}:{number}: {len(line)} columns, more than {width}")
    return [line.decode("ascii") for line in lines]


def main():
    source, com, version = sys.argv[1:4]
    inside = subprocess.run(["git", "-C", source, "rev-parse", "--is-inside-work-tree"], capture_output=True, text=True)
    if inside.stdout.strip() != "true":
        print("SKIP: the sources are not a git checkout, so there is nothing for git archive")
        return SKIP

    with tempfile.TemporaryDirectory() as scratch:
        zips = []
        for run in ("first", "second"):
            out = os.path.join(scratch, run)
            made = subprocess.run([os.path.join(source, "scripts", "release.sh"), "--com", com, "--out", out],
                                  capture_output=True, text=True)
            if made.returncode != 0:
                fail(f"release.sh: {made.stderr}")
            path = os.path.join(out, f"phosphor-{version}-dos.zip")
            if made.stdout.strip() != path or not os.path.isfile(path):
                fail(f"release.sh made {made.stdout.strip()!r}, not {path}")
            if os.listdir(out) != [os.path.basename(path)]:
                fail(f"release.sh left {os.listdir(out)} in {out}")
            zips.append(open(path, "rb").read())
        if zips[0] != zips[1]:
            fail("two zips from the same commit differ")

    archive = zipfile.ZipFile(io.BytesIO(zips[0]))
    names = archive.namelist()
    expected = ["PHOSPHOR.COM", "PHOSPHOR.TXT", "FILE_ID.DIZ", "LICENSE.TXT", "SOURCE.ZIP"]
    if sorted(names) != sorted(expected):
        fail(f"the zip holds {names}, not {expected}")
    if archive.read("PHOSPHOR.COM") != open(com, "rb").read():
        fail("PHOSPHOR.COM in the zip is not the one the build made")

    diz = dos_lines("FILE_ID.DIZ", archive.read("FILE_ID.DIZ"), 45)
    if len(diz) > 10:
        fail(f"FILE_ID.DIZ has {len(diz)} lines, more than 10")
    if not diz[0].startswith(f"PHOSPHOR {version}"):
        fail(f"FILE_ID.DIZ does not start with the name and version: {diz[0]!r}")

    text = "\n".join(dos_lines("PHOSPHOR.TXT", archive.read("PHOSPHOR.TXT"), 80))
    for needed in (f"PHOSPHOR {version}", "386", "VGA", "460 KB", "EMM386", "virtual-8086", "Esc", "MIT"):
        if needed not in text:
            fail(f"PHOSPHOR.TXT does not say {needed!r}")
    licence = "\n".join(dos_lines("LICENSE.TXT", archive.read("LICENSE.TXT"), 80))
    if "Copyright (c) 2026 the Phosphor authors" not in licence:
        fail("LICENSE.TXT is not the project's licence")

    sources = zipfile.ZipFile(io.BytesIO(archive.read("SOURCE.ZIP")))
    top = sources.read(f"phosphor-{version}/CMakeLists.txt").decode()
    if f"project(phosphor VERSION {version} " not in top:
        fail("SOURCE.ZIP holds another version's CMakeLists.txt")
    for needed in ("LICENSE", "README.md", "src/control/intro.cpp"):
        if f"phosphor-{version}/{needed}" not in sources.namelist():
            fail(f"SOURCE.ZIP has no {needed}")

    print("release: all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
