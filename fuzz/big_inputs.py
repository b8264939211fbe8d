#!/usr/bin/env python3
"""Writes the largest inputs the readers are promised to take within their
limits, the same bytes on every run, into DIR/file/ and DIR/command_line/.

A file may be up to 16 MB: random bytes, one endless line, a repetition of
what a reader looks for. A command line is bounded by the kernel instead:
128 KB an argument (MAX_ARG_STRLEN), 2 MB in all (ARG_MAX with the usual
8 MB stack).
   big_inputs.py DIR
"""
import os
import random
import sys

FILE_BYTES = 16 * 1024 * 1024
ARGUMENT_BYTES = 128 * 1024 - 1
COMMAND_LINE_BYTES = 2 * 1024 * 1024


def write(folder, name, data, size):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data[:size])


def main():
    root = sys.argv[1]
    rng = random.Random(16)
    files = os.path.join(root, "file")
    write(files, "random", rng.randbytes(FILE_BYTES), FILE_BYTES)
    write(files, "one_line", b"a" * FILE_BYTES, FILE_BYTES)
    write(files, "message_lines", (b"== page 1 ==\n" + b"a" * 17 + b"\n") * (FILE_BYTES // 31 + 1), FILE_BYTES)
    chunk = b"\x00\x00\x00\x00tEXt\x00\x00\x00\x00"
    write(files, "png_chunks", b"\x89PNG\r\n\x1a\n" + chunk * (FILE_BYTES // len(chunk)), FILE_BYTES)

    lines = os.path.join(root, "command_line")
    text = bytes(rng.choice(b"abc-=:,\n\x1b09") for _ in range(ARGUMENT_BYTES))
    write(lines, "long_arguments", (b"--png=" + text[6:] + b"\0") * 16, COMMAND_LINE_BYTES)
    keys = b",".join(b"%d:%d" % (f, f % 256) for f in range(1, 30000))[:ARGUMENT_BYTES]
    write(lines, "many_keys", b"--png=a\0--keys=" + keys[: keys.rfind(b",")], COMMAND_LINE_BYTES)
    write(lines, "many_arguments", b"--png=a\0" + b"--aspect\0" * (COMMAND_LINE_BYTES // 9), COMMAND_LINE_BYTES)


if __name__ == "__main__":
    main()
