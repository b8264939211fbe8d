#!/usr/bin/env python3
"""The DOS programs on which DOS and the desktop readers must agree: RECORD.COM
with its packed advert block damaged in each field of its header and in its
packed bytes, and with a plain block of another advert behind, or in front
of, the packed one. For each, what a desktop reader makes of it:
phosphor-capture --advert's reason for refusing it, or the CRCs of the
frames phosphor-dos-frames --advert (which reads it the same way) records
of the advert it plays. DOS must refuse the same files with the same reason,
and play the others frame for frame alike.

    advert_cases.py PROGRAMS CAPTURE FRAMES_TOOL EMBED ASSETS OUT
writes OUT/NAME.COM for each case, OUT/NAME.DSK with the desktop's verdict
("refused: REASON" or "plays") and, for one that plays, OUT/NAME.CRC;
prints the names, one a line, and the frames each is run for.

As a module: write(...) returns the cases, and agreement(...) compares what
DOS did with what the desktop did.
"""
import os
import struct
import subprocess
import sys
import zlib

MAGIC = b"PHOSPHOR PACKED\x1a"
HEADER = 32
BLOCK = 33288
MESSAGE = 32 + 32000 + 768
# Frames RECORD.COM runs for: enough to show the advert it plays; a program
# DOS refuses never reaches the first.
PLAY_FRAMES = 60
REFUSE_FRAMES = 10


def other_block(embed, assets, work):
    """A plain block of another advert: the built-in one with another board
    (typed within the first frames), its CRC-32 made again."""
    path = os.path.join(work, "builtin.advert")
    subprocess.run([embed, "advert", os.path.join(assets, "logo.txt"), os.path.join(assets, "font.txt"),
                    os.path.join(assets, "scroll_text.txt"), path], check=True)
    with open(path, "rb") as f:
        block = bytearray(f.read())
    board = block.find(b"phosphor bbs", MESSAGE)
    if board < 0:
        raise SystemExit("the built-in message names another board")
    block[board] = ord("q")
    block[BLOCK - 4:] = struct.pack("<I", zlib.crc32(bytes(block[:BLOCK - 4])))
    return bytes(block)


def cases(program, other):
    """(name, bytes) for each case, from the program's own bytes."""
    at = program.find(MAGIC)
    if at < 0:
        raise SystemExit("the program carries no packed block")
    image, packed = program[:at], program[at:]

    def field(offset, fmt, value):
        changed = bytearray(packed)
        struct.pack_into(fmt, changed, offset, value)
        return image + bytes(changed)

    def flipped(offset):
        changed = bytearray(packed)
        changed[offset] ^= 0xFF
        return image + bytes(changed)

    # A literal of the packed bytes changed, their CRC-32 made right: the
    # block unpacks, and its own CRC-32 finds the change.
    repacked = bytearray(packed)
    repacked[HEADER + 20] ^= 0x01
    struct.pack_into("<I", repacked, 28, zlib.crc32(bytes(repacked[HEADER:])))
    (crc,) = struct.unpack_from("<I", packed, 28)
    return [
        ("BEHIND", program + other),
        ("INFRONT", image + other + packed),
        ("MAGIC", flipped(3)),
        ("VERSION", field(16, "<H", 2)),
        ("RESERVED", field(18, "<H", 1)),
        ("PACKEDSZ", field(20, "<I", BLOCK + BLOCK // 255 + 16 + 1)),
        ("UNPACKED", field(24, "<I", BLOCK + 1)),
        ("HDRCRC", field(28, "<I", crc ^ 1)),
        ("LASTBYTE", flipped(len(packed) - 1)),
        ("REPACKED", image + bytes(repacked)),
        ("CUT", program[:-10]),
    ]


def desktop(capture, frames_tool, path, crcs_path):
    """The desktop's verdict on the program at `path`: its reason, or None
    when it plays it (and then its frames' CRCs are in `crcs_path`)."""
    run = subprocess.run([capture, "--advert", path, "--frames", "1", "--dump", os.devnull, "--quiet"],
                         capture_output=True)
    if run.returncode != 0:
        line = run.stderr.decode("utf-8", "replace").strip()
        prefix = f"phosphor-capture: {path}: "
        if run.returncode != 2 or not line.startswith(prefix) or "\n" in line:
            raise SystemExit(f"phosphor-capture --advert {path}: exit {run.returncode}, {line!r}")
        return line[len(prefix):]
    subprocess.run([frames_tool, "--advert", path, "crcs", str(PLAY_FRAMES), crcs_path], check=True)
    return None


def write(programs, capture, frames_tool, embed, assets, out):
    """Writes every case into `out`; returns (name, frames) for each."""
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(programs, "RECORD.COM"), "rb") as f:
        program = f.read()
    written = []
    for name, data in cases(program, other_block(embed, assets, out)):
        path = os.path.join(out, name + ".COM")
        with open(path, "wb") as f:
            f.write(data)
        reason = desktop(capture, frames_tool, path, os.path.join(out, name + ".CRC"))
        with open(os.path.join(out, name + ".DSK"), "w") as f:
            f.write("plays\n" if reason is None else f"refused: {reason}\n")
        written.append((name, REFUSE_FRAMES if reason else PLAY_FRAMES))
    return written


def agreement(out, name, stdout, exit_code, frames):
    """What is wrong with DOS's run of the case against the desktop's
    verdict: None when they agree. `stdout` is what DOS printed, `frames`
    the FRAMES.CRC it wrote (or None)."""
    with open(os.path.join(out, name + ".DSK")) as f:
        verdict = f.read().strip()
    if verdict == "plays":
        with open(os.path.join(out, name + ".CRC"), "rb") as f:
            expected = f.read()
        if exit_code != 0 or frames is None:
            return f"{name}: the desktop plays it, DOS ended with {exit_code} and printed {stdout!r}"
        if frames != expected:
            return f"{name}: DOS played another advert than the desktop"
        return None
    reason = verdict[len("refused: "):]
    if exit_code != 1 or frames is not None:
        return f"{name}: the desktop refuses it ({reason}); DOS ended with {exit_code}"
    line = stdout.decode("ascii", "replace")
    said = line[len("advert: "):-2] if line.startswith("advert: ") and line.endswith("\r\n") else None
    if said is None or "\n" in said:
        return f"{name}: DOS printed {line!r}, not one line"
    # DOS reads on past the end of a file cut short, so what it finds there
    # is what the packed bytes' CRC-32 does not match; and right behind the
    # program it meets the plain block, not the packed one after it.
    if "cut short at" in reason:
        if not said.startswith("damaged packed advert block: its CRC-32 is "):
            return f"{name}: cut short, the desktop says {reason!r}; DOS said {said!r}"
    elif "lies in front of the packed one" in reason:
        if said != "no packed advert block":
            return f"{name}: the desktop says {reason!r}; DOS said {said!r}"
    elif said != reason:
        return f"{name}: the desktop says {reason!r}; DOS said {said!r}"
    return None


if __name__ == "__main__":
    if len(sys.argv) != 7:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    for name, frames in write(*sys.argv[1:]):
        print(name, frames)
