#!/usr/bin/env python3
"""Writes the largest inputs the readers are promised to take within their
limits, the same bytes on every run, into DIR/file/ and DIR/command_line/.

A file may be up to 16 MB: random bytes, one endless line, a repetition of
what a reader looks for, PNG files that inflate to 16 GB, programs full of
stray advert blocks. A command line is bounded by the kernel instead:
128 KB an argument (MAX_ARG_STRLEN), 2 MB in all (ARG_MAX with the usual
8 MB stack).
   big_inputs.py DIR
"""
import os
import random
import struct
import sys
import zlib

FILE_BYTES = 16 * 1024 * 1024
ARGUMENT_BYTES = 128 * 1024 - 1
COMMAND_LINE_BYTES = 2 * 1024 * 1024


def write(folder, name, data, size):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data[:size])


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_chunks(data):
    at, chunks = 8, []
    while at < len(data):
        (length,) = struct.unpack(">I", data[at : at + 4])
        chunks.append((data[at + 4 : at + 8], data[at + 8 : at + 8 + length]))
        at += 12 + length
    return chunks


def png_bombs(files):
    """The captured picture with text chunks that inflate a thousand times
    over before its pixels, and with its pixels followed by compressed zeros
    inside the same stream: each near 16 MB, each 16 GB when inflated."""
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "corpus", "fuzz_picture_png", "captured.png"), "rb") as f:
        captured = f.read()
    chunks = png_chunks(captured)
    header = b"\x89PNG\r\n\x1a\n" + png_chunk(*chunks[0])
    rest = b"".join(png_chunk(k, d) for k, d in chunks[1:])
    text = png_chunk(b"zTXt", b"note\0\0" + zlib.compress(b"\0" * 8_000_000, 9))
    write(files, "png_text_bombs", header + text * ((FILE_BYTES - len(captured)) // len(text)) + rest, FILE_BYTES)

    pixels = zlib.decompress(b"".join(d for k, d in chunks if k == b"IDAT"))
    # One block of a megabyte of zeros, flushed so that it stands alone, then
    # repeated: the stream is made in a moment (its Adler-32 is not that of
    # what it holds, which an inflater only finds at the very end).
    packer = zlib.compressobj(9)
    stream = packer.compress(pixels) + packer.flush(zlib.Z_FULL_FLUSH)
    zeros = packer.compress(b"\0" * (1 << 20)) + packer.flush(zlib.Z_FULL_FLUSH)
    stream += zeros * ((FILE_BYTES - 64 * 1024) // len(zeros)) + packer.flush()
    body = b"".join(png_chunk(b"IDAT", stream[i : i + 65536]) for i in range(0, len(stream), 65536))
    before = b"".join(png_chunk(k, d) for k, d in chunks[1:] if k not in (b"IDAT", b"IEND"))
    write(files, "png_pixel_bomb", header + before + body + png_chunk(b"IEND", b""), FILE_BYTES)


def advert_files(files):
    """Programs of 16 MB around an advert block: the block after noise, the
    block after copies of its magic, and copies of a whole header with a
    wrong CRC-32 (the reader computes at most eight); the same for the
    packed form of the DOS programs."""
    here = os.path.dirname(os.path.abspath(__file__))
    corpus = os.path.join(here, "corpus", "fuzz_advert_block")
    with open(os.path.join(corpus, "builtin.advert"), "rb") as f:
        block = f.read()
    with open(os.path.join(corpus, "dos_program.com"), "rb") as f:
        program = f.read()
    packed = program[program.find(b"PHOSPHOR PACKED\x1a") :]
    rng = random.Random(33)
    noise = rng.randbytes(FILE_BYTES)
    write(files, "block_after_noise", noise[: FILE_BYTES - len(block)] + block, FILE_BYTES)
    magic = block[:16]
    write(files, "block_after_magic", magic * ((FILE_BYTES - len(block)) // 16) + block, FILE_BYTES)
    decoy = block[:-4] + bytes(4)
    write(files, "decoy_blocks", decoy * (FILE_BYTES // len(decoy)), FILE_BYTES)
    write(files, "packed_after_magic", packed[:16] * ((FILE_BYTES - len(packed)) // 16) + packed, FILE_BYTES)
    packed_decoy = packed[:28] + bytes(4) + packed[32:]
    write(files, "packed_decoys", packed_decoy * (FILE_BYTES // len(packed_decoy)), FILE_BYTES)


def main():
    root = sys.argv[1]
    rng = random.Random(16)
    files = os.path.join(root, "file")
    write(files, "random", rng.randbytes(FILE_BYTES), FILE_BYTES)
    write(files, "one_line", b"a" * FILE_BYTES, FILE_BYTES)
    write(files, "message_lines", (b"== page 1 ==\n" + b"a" * 17 + b"\n") * (FILE_BYTES // 31 + 1), FILE_BYTES)
    chunk = b"\x00\x00\x00\x00tEXt\x00\x00\x00\x00"
    write(files, "png_chunks", b"\x89PNG\r\n\x1a\n" + chunk * (FILE_BYTES // len(chunk)), FILE_BYTES)
    png_bombs(files)
    advert_files(files)

    lines = os.path.join(root, "command_line")
    text = bytes(rng.choice(b"abc-=:,\n\x1b09") for _ in range(ARGUMENT_BYTES))
    write(lines, "long_arguments", (b"--png=" + text[6:] + b"\0") * 16, COMMAND_LINE_BYTES)
    keys = b",".join(b"%d:%d" % (f, f % 256) for f in range(1, 30000))[:ARGUMENT_BYTES]
    write(lines, "many_keys", b"--png=a\0--keys=" + keys[: keys.rfind(b",")], COMMAND_LINE_BYTES)
    write(lines, "many_arguments", b"--png=a\0" + b"--aspect\0" * (COMMAND_LINE_BYTES // 9), COMMAND_LINE_BYTES)


if __name__ == "__main__":
    main()
