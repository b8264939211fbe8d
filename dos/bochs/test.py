#!/usr/bin/env python3
"""The DOS programs under Bochs, whose CPU enforces segment limits: the
system tests of the floppies the build made (dos/bochs/make-floppy.sh).

    test.py frames PROGRAMS FRAMES_TOOL [--hostile]
        RECORD.COM's frames 1 to 400 have the virtual PC's CRCs and it ends
        with code 0; with --hostile, under a timer that makes a BIOS block
        move on every tick.
    test.py without-reopen PROGRAMS FRAMES_TOOL
        The control: with its reopen_segment_limits cut short, RECORD.COM
        still runs alone, but the hostile timer makes it fault.
    test.py failure PROGRAMS
        PHOSPHOR.COM with too little memory prints exactly "SICK?", LF, CR and
        ends with code 1; with just enough, the intro runs.
    test.py v86 PROGRAMS
        PHOSPHOR.COM in virtual-8086 mode, as under a memory manager, prints
        one line and ends with code 1 (in real mode it would run the intro).
    test.py adverts PROGRAMS CAPTURE FRAMES_TOOL EMBED ASSETS
        RECORD.COM with a damaged packed block, or another advert's plain
        block beside its packed one (dos/advert_cases.py): the stand-in and
        the desktop reader refuse the same programs with the same line, and
        play the others frame for frame alike.
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import advert_cases  # noqa: E402
import run  # noqa: E402

FRAMES = 400
# The stand-in puts the program segment prefix here (stub.S).
PSP = 0x1000
INTRO_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "control", "intro.hpp")


def claims():
    """What the intro claims, in paragraphs, as src/control/intro.hpp says:
    the block it keeps, then its five buffers in the order it claims them."""
    with open(INTRO_HEADER) as f:
        sizes = re.findall(r"Paragraphs (\w+)_paragraphs = (\d+);", f.read())
    named = dict(sizes)
    buffers = [int(size) for name, size in sizes if name != "program_block"]
    if "program_block" not in named or len(buffers) != 5:
        fail(f"{INTRO_HEADER} no longer names the block and five buffers: {sizes}")
    return int(named["program_block"]), buffers


def fail(message, result=None):
    print(message, file=sys.stderr)
    if result is not None:
        print(f"the run: {result.ending()}; Bochs' log ends:\n{result.log}", file=sys.stderr)
    sys.exit(1)


def host_crcs(frames_tool, frames):
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "host.crc")
        subprocess.run([frames_tool, "crcs", str(frames), path], check=True)
        with open(path, "rb") as f:
            return f.read()


def check_frames(result, expected, what):
    if result.exit_code != 0:
        fail(f"{what}: RECORD.COM did not end with code 0", result)
    recorded = result.files.get("FRAMES.CRC")
    if recorded is None:
        fail(f"{what}: RECORD.COM wrote no FRAMES.CRC", result)
    if len(recorded) != len(expected):
        fail(f"{what}: FRAMES.CRC holds {len(recorded)} bytes, not {len(expected)}")
    for frame in range(len(expected) // 4):
        if recorded[4 * frame:4 * frame + 4] != expected[4 * frame:4 * frame + 4]:
            fail(f"{what}: frame {frame + 1} is the first that differs from the virtual PC's")


def frames(programs, frames_tool, hostile):
    what = "under the hostile timer" if hostile else "under Bochs"
    expected = host_crcs(frames_tool, FRAMES)
    result = run.run(os.path.join(programs, "RECORD.IMG"), hostile=hostile, tail=str(FRAMES), timeout=120)
    check_frames(result, expected, what)
    # The program holds interrupts off while it makes a frame, so the ticks
    # meanwhile wait as one for the frame's end; at Bochs' speed of time
    # (4 million instructions a second) one is waiting nearly every frame.
    if hostile and result.block_moves < FRAMES // 2:
        fail(f"{what}: only {result.block_moves} block moves in {FRAMES} frames")
    moves = f" ({result.block_moves} block moves)" if hostile else ""
    print(f"{what}{moves}, frames 1 to {FRAMES} are the virtual PC's and RECORD.COM ended with code 0")


def without_reopen(programs, frames_tool):
    image = os.path.join(programs, "RECORD-WITHOUT-REOPEN.IMG")
    expected = host_crcs(frames_tool, 100)
    check_frames(run.run(image, tail="100", timeout=60), expected, "without the re-opening, alone")
    # A hang would also do, but the stand-in reports the fault and ends.
    result = run.run(image, hostile=True, tail=str(FRAMES), timeout=60)
    if result.exit_code is not None or not (result.fault or result.timed_out):
        fail(f"without the re-opening, the hostile timer should make RECORD.COM fault or hang; {result.ending()}")
    print(f"without the re-opening, RECORD.COM runs alone, and under the hostile timer: {result.ending()}")


def failure(programs):
    block, buffers = claims()
    block_end = PSP + block
    buffer_ends = [block_end + sum(buffers[:i + 1]) for i in range(len(buffers))]
    # Memory top (segment) and what runs short there.
    cases = [
        (PSP + 45 * 64, "the block, shorter than the program's 64 KB segment"),
        (PSP + 0x1000 - 1, "the block, a paragraph short of the program's 64 KB segment"),
        (block_end - 1, "the block, a paragraph short of the 100 KB the program keeps"),
        (buffer_ends[0] - 1, "the first buffer, by a paragraph"),
        (buffer_ends[1] - 1, "the second buffer, by a paragraph"),
        (buffer_ends[-1] - 1, "the last buffer, by a paragraph"),
    ]
    image = os.path.join(programs, "PHOSPHOR.IMG")
    problems = []
    for top, short in cases:
        result = run.run(image, top=top, timeout=30)
        what = f"with memory up to {top:04X}h (short: {short})"
        if result.stdout != b"SICK?\n\r":
            problems.append(f"{what}: standard output was {result.stdout!r}, expected b'SICK?\\n\\r'")
        if result.exit_code != 1:
            problems.append(f"{what}: {result.ending()}, expected exit code 1")
    # With every paragraph it claims, the intro runs (RECORD.COM, which ends
    # by itself, claims the same).
    result = run.run(os.path.join(programs, "RECORD.IMG"), top=buffer_ends[-1], tail="2", timeout=30)
    if result.exit_code != 0 or result.stdout:
        problems.append(f"with just enough memory: {result.ending()}, standard output {result.stdout!r}")
    if problems:
        fail("\n".join(problems))
    print("every way out of memory printed SICK? and ended with code 1; with just enough, the intro ran")


def virtual_8086(programs):
    result = run.run(os.path.join(programs, "PHOSPHOR.IMG"), v86=True, timeout=30)
    line = result.stdout
    if result.exit_code != 1 or not line.endswith(b"\r\n") or b"\n" in line[:-1] or len(line) < 10:
        fail(f"in virtual-8086 mode: {result.ending()}, standard output {line!r}; "
             "expected one line and exit code 1", result)
    print(f"in virtual-8086 mode it printed {line!r} and ended with code 1")


def adverts(programs, capture, frames_tool, embed, assets):
    here = os.path.dirname(os.path.abspath(__file__))
    problems = []
    with tempfile.TemporaryDirectory() as work:
        cases = advert_cases.write(programs, capture, frames_tool, embed, assets, work)
        for name, frames in cases:
            image = os.path.join(work, name + ".IMG")
            subprocess.run([os.path.join(here, "make-floppy.sh"), os.path.join(programs, "bochs-stub.elf"),
                            os.path.join(programs, "RECORD.elf"), os.path.join(work, name + ".COM"), image],
                           check=True)
            result = run.run(image, tail=str(frames), timeout=60)
            os.remove(image)
            problem = advert_cases.agreement(work, name, result.stdout, result.exit_code, result.files.get("FRAMES.CRC"))
            if problem:
                problems.append(f"{problem} ({result.ending()})")
    if problems:
        fail("\n".join(problems))
    print(f"the stand-in and the desktop reader agree on all {len(cases)} programs")


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "frames":
        frames(sys.argv[2], sys.argv[3], "--hostile" in sys.argv[4:])
    elif len(sys.argv) == 4 and sys.argv[1] == "without-reopen":
        without_reopen(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] == "failure":
        failure(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "v86":
        virtual_8086(sys.argv[2])
    elif len(sys.argv) == 7 and sys.argv[1] == "adverts":
        adverts(*sys.argv[2:])
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)


if __name__ == "__main__":
    main()
