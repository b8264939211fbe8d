#!/usr/bin/env python3
"""Runs a boot floppy made from dos/bochs/stub.S and a .COM program under
Bochs without a display, and decodes what the DOS stand-in reported on
port E9h (the format is described at the top of stub.S).

Bochs' CPU checks segment limits, as a real 386 does and DOSBox does not.
Its terminal display needs a terminal, so Bochs runs inside one that
script(1) makes; its debugger, which this build of Bochs always starts,
gets the single command "c" (continue).

As a module: run(image, ...) returns a Run. As a command, for a look by hand:
    dos/bochs/run.py IMAGE [--top SEGMENT] [--hostile] [--tail TEXT] [--v86]
"""
from __future__ import annotations

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field

# Where stub.S keeps what a run may change, in the boot sector.
CONFIG_TOP = 0x1E0
CONFIG_FLAGS = 0x1E2
CONFIG_TAIL = 0x1E3
TAIL_MAX = 16
HOSTILE_TIMER = 0x01
VIRTUAL_8086 = 0x02

BOCHSRC = """\
megs: 16
romimage: file=/usr/share/bochs/BIOS-bochs-latest
vgaromimage: file=/usr/share/bochs/VGABIOS-lgpl-latest
floppya: 1_44=floppy.img, status=inserted
boot: floppy
display_library: term
port_e9_hack: enabled=1
mouse: enabled=0
clock: sync=none
log: bochs.log
panic: action=fatal
error: action=report
info: action=ignore
debug: action=ignore
"""


@dataclass
class Run:
    timed_out: bool = False
    stdout: bytes = b""
    files: dict = field(default_factory=dict)  # name -> bytes written
    exit_code: int | None = None
    block_moves: int = 0  # made by the hostile timer, reported at the exit
    fault: tuple | None = None  # (vector, ip, cs)
    unknown_call: int | None = None  # AX of a DOS call the stand-in lacks
    disk_error: bool = False
    log: str = ""  # the end of Bochs' log, for a failure's report

    def ending(self):
        """How the run ended, in words."""
        if self.fault:
            vector, ip, cs = self.fault
            return f"fault {vector:02X}h at {cs:04X}:{ip:04X}"
        if self.unknown_call is not None:
            return f"unknown DOS call AX={self.unknown_call:04X}h"
        if self.disk_error:
            return "the floppy could not be read"
        if self.exit_code is not None:
            return f"exit code {self.exit_code}"
        return "no end within the time allowed" if self.timed_out else "Bochs ended without a report"


def decode(output):
    """The bytes the stand-in sent: pairs of A0h + high nibble, B0h + low
    nibble; every other byte of Bochs' output is its own."""
    data = bytearray()
    high = None
    for byte in output:
        if byte & 0xF0 == 0xA0:
            high = byte & 0x0F
        elif byte & 0xF0 == 0xB0 and high is not None:
            data.append(high << 4 | (byte & 0x0F))
            high = None
    return bytes(data)


def parse(data, result):
    position = 0
    current_file = None
    while position + 3 <= len(data):
        tag = chr(data[position])
        length = int.from_bytes(data[position + 1:position + 3], "little")
        payload = data[position + 3:position + 3 + length]
        position += 3 + length
        if tag == "T":
            result.stdout += payload
        elif tag == "N":
            current_file = payload.decode("ascii", "replace")
            result.files[current_file] = b""
        elif tag == "W":
            result.files[current_file] = result.files.get(current_file, b"") + payload
        elif tag == "B":
            result.block_moves = int.from_bytes(payload[0:4], "little")
        elif tag == "X":
            result.exit_code = payload[0]
        elif tag == "F":
            result.fault = (payload[0], int.from_bytes(payload[1:3], "little"), int.from_bytes(payload[3:5], "little"))
        elif tag == "U":
            result.unknown_call = int.from_bytes(payload[0:2], "little")
        elif tag == "E":
            result.disk_error = True


def run(image, top=0, hostile=False, tail="", timeout=60, v86=False):
    """Boots the image with the program's memory ending at segment `top` (0:
    all conventional memory), the hostile timer on or off, `tail` as the
    program's command line, and the program in virtual-8086 mode or not;
    ends Bochs after `timeout` seconds."""
    if len(tail) > TAIL_MAX:
        raise ValueError(f"a command tail of at most {TAIL_MAX} characters")
    result = Run()
    with tempfile.TemporaryDirectory() as work:
        disk = os.path.join(work, "floppy.img")
        shutil.copyfile(image, disk)
        with open(disk, "r+b") as f:
            f.seek(CONFIG_TOP)
            f.write(top.to_bytes(2, "little"))
            f.seek(CONFIG_FLAGS)
            f.write(bytes([(HOSTILE_TIMER if hostile else 0) | (VIRTUAL_8086 if v86 else 0)]))
            f.seek(CONFIG_TAIL)
            f.write(bytes([len(tail)]) + tail.encode("ascii"))
        with open(os.path.join(work, "bochsrc"), "w") as f:
            f.write(BOCHSRC)
        with open(os.path.join(work, "debugger"), "w") as f:
            f.write("c\n")
        # 7-bit output from the terminal display, on a terminal every
        # terminfo knows.
        env = dict(os.environ, TERM="vt100", LC_ALL="C")
        process = subprocess.Popen(
            ["script", "-qec", "bochs -q -f bochsrc -rc debugger", "/dev/null"],
            cwd=work, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, start_new_session=True)
        try:
            output, _ = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            result.timed_out = True
            os.killpg(process.pid, signal.SIGKILL)
            output, _ = process.communicate()
        parse(decode(output), result)
        log_path = os.path.join(work, "bochs.log")
        if os.path.exists(log_path):
            with open(log_path, errors="replace") as f:
                result.log = "".join(f.readlines()[-15:])
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("image")
    parser.add_argument("--top", type=lambda text: int(text, 16), default=0, help="memory top segment, hex")
    parser.add_argument("--hostile", action="store_true", help="a BIOS block move on every timer tick")
    parser.add_argument("--tail", default="", help="the program's command line")
    parser.add_argument("--v86", action="store_true", help="under a virtual-8086 monitor")
    parser.add_argument("--timeout", type=float, default=60)
    args = parser.parse_args()
    result = run(args.image, args.top, args.hostile, args.tail, args.timeout, args.v86)
    print(f"ended: {result.ending()}")
    print(f"standard output: {result.stdout!r}")
    if args.hostile:
        print(f"block moves: {result.block_moves}")
    for name, data in result.files.items():
        print(f"file {name}: {len(data)} bytes")
    if result.exit_code is None:
        print(result.log, end="")
    return 0 if result.exit_code is not None else 1


if __name__ == "__main__":
    sys.exit(main())
