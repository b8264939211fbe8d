#!/usr/bin/env python3
"""A reader of the advert block written from docs/advert.md alone, none of
the program's code: it finds the block in a program or a .advert file as the
document says, of either version, checks its header and CRC-32, walks the
message line by line (a space or the stored byte of a character; the marks
only where the layout puts them) to the glyph of each character in the
picture's font strips, and compares the lines with the message's text form,
placed as the document's text form places them. It reads the built-in block
of PROGRAM against MESSAGE_TEXT, and, with PHOSPHOR_MAKE, the version-2
block phosphor-make makes of a message of other shapes.

    advert_reader_test.py PROGRAM MESSAGE_TEXT [PHOSPHOR_MAKE]
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

MAGIC = b"PHOSPHOR ADVERT\x1a"
# Per version: the block's size, the sizes its header states, where the
# picture, the palette, the window table and the message lie.
VERSIONS = {
    1: dict(size=33288, sizes=(32000, 768, 484), picture=32, palette=32032, window=None, message=32800),
    2: dict(size=34772, sizes=(32000, 768, 1936, 16), picture=48, palette=32048, window=32816, message=32832),
}
FONT = "abcdefghijklmnopqrstuvwxyz0123456789!-/."
LINES, POSITIONS, SHOWN = 6, 19, 17
LINE_BYTES = 20
STRIP_ROWS, GLYPH_WIDTH, GLYPH_HEIGHT = (78, 86), 8, 6


def find_block(data):
    """The first run of bytes with the magic whose header and CRC-32 are
    right, and its version."""
    at = data.find(MAGIC)
    while at >= 0:
        if len(data) >= at + 20:
            version, zero = struct.unpack_from("<HH", data, at + 16)
            layout = VERSIONS.get(version)
            if layout and zero == 0 and len(data) >= at + layout["size"]:
                block = data[at:at + layout["size"]]
                sizes = struct.unpack_from("<%dI" % len(layout["sizes"]), block, 20)
                reserved = block[36:48] if version == 2 else b""
                (crc,) = struct.unpack_from("<I", block, layout["size"] - 4)
                if sizes == layout["sizes"] and not any(reserved) and zlib.crc32(block[:-4]) == crc:
                    return block, version
        at = data.find(MAGIC, at + 1)
    raise AssertionError("no advert block")


def cell_of(code):
    """The cell of a stored byte: the first strip's characters are their
    ASCII codes, the second strip's cell k is 80h + k; None for no cell."""
    if code != 0 and chr(code) in FONT:
        return FONT.index(chr(code))
    if 0x80 <= code < 0x80 + 40:
        return 40 + code - 0x80
    return None


def read_message(message, version):
    """The message as pages of lines, each line its 19 stored bytes."""
    pages, at = [], 0
    while True:
        lines = []
        while True:
            line = message[at:at + LINE_BYTES]
            where = f"page {len(pages) + 1}, line {len(lines) + 1}"
            if line[POSITIONS] != ord(";"):
                raise AssertionError(f"{where}: byte 19 is {line[POSITIONS]:02X}h, not ';'")
            for k, code in enumerate(line[:POSITIONS]):
                if code != 0x20 and cell_of(code) is None:
                    raise AssertionError(f"{where}, position {k}: {code:02X}h is neither a space nor a character")
                if k >= SHOWN and code != 0x20:
                    raise AssertionError(f"{where}, position {k}: not a space, outside the window")
            lines.append(bytes(line[:POSITIONS]))
            at += LINE_BYTES
            if message[at] in (0xDB, 0x2B) or len(lines) == LINES:
                break
        end = message[at]
        at += 1
        pages.append(lines)
        if end == 0x2B:
            break
        if end != 0xDB:
            raise AssertionError(f"page {len(pages)} ends with {end:02X}h")
    if version == 1 and [len(lines) for lines in pages] != [LINES] * 4:
        raise AssertionError(f"a version-1 message of pages of {[len(lines) for lines in pages]} lines")
    if any(message[at:]):
        raise AssertionError("the message's field holds more than 0 bytes after its end")
    return pages


def glyph(picture, cell):
    """A cell of the font strips, as rows of '#' (ink) and '.'."""
    row, x0 = STRIP_ROWS[cell // 40], GLYPH_WIDTH * (cell % 40)
    return ["".join("#" if picture[320 * (row + y) + x0 + x] else "." for x in range(GLYPH_WIDTH))
            for y in range(GLYPH_HEIGHT)]


def placed(text):
    """A line of the text form in its 19 positions."""
    if text.startswith("|"):
        text = text[1:]
    elif not text.startswith(" "):
        # Centred in positions 0-16, an odd spare space to the right.
        text = " " * ((SHOWN - len(text)) // 2) + text
    return text.ljust(POSITIONS).encode("ascii")


def read_text_form(text):
    pages = []
    for line in text.splitlines():
        if line == "#" or line.startswith("# "):
            continue
        if line.startswith("== page "):
            pages.append([])
        else:
            pages[-1].append(placed(line.rstrip(" ")))
    return pages


def check(path, message_text, want_version):
    block, version = find_block(open(path, "rb").read())
    if version != want_version:
        raise AssertionError(f"{path}: a version-{version} block, not version {want_version}")
    layout = VERSIONS[version]
    picture = block[layout["picture"]:layout["picture"] + 32000]
    palette = block[layout["palette"]:layout["palette"] + 768]
    pages = read_message(block[layout["message"]:layout["message"] + layout["sizes"][2]], version)
    if max(palette) > 63:
        raise AssertionError(f"a palette level of {max(palette)}, above 63")
    if version == 2:
        window = block[layout["window"]:layout["window"] + 16]
        target, amount = list(window[0:3]), list(window[3:6])
        if max(target) > 63 or max(amount) > 64 or any(window[6:]) or any(palette[3 * 32:]):
            raise AssertionError(f"the window table {list(window)} or the stored entries after 31")
        print(f"version 2, tint target {target}, amount {amount} in 64ths")

    for number, lines in enumerate(pages, 1):
        print(f"page {number}:")
        for line in lines:
            print(f"  |{line[:SHOWN].decode('latin-1')}|")
    # Every character the message uses has ink in its cell, all of it left
    # of the cell's last column, which spaces the characters.
    for code in sorted({c for lines in pages for line in lines for c in line if c != 0x20}):
        rows = glyph(picture, cell_of(code))
        if not any("#" in row for row in rows) or any(row[-1] == "#" for row in rows):
            raise AssertionError(f"the glyph of {code:02X}h is not a character's cell: {rows}")
    print("the glyph of 'a':", *glyph(picture, 0), sep="\n  ")

    expected = read_text_form(open(message_text, encoding="utf-8").read())
    if [len(lines) for lines in expected] != [len(lines) for lines in pages]:
        raise AssertionError(f"the text form has pages of {[len(lines) for lines in expected]} lines, "
                             f"the block {[len(lines) for lines in pages]}")
    for p, (got, want) in enumerate(zip(pages, expected), 1):
        for n, (a, b) in enumerate(zip(got, want), 1):
            if a != b:
                raise AssertionError(f"page {p}, line {n}: the block holds {a!r}, the text form places {b!r}")


# A message of pages of 2, 1 and 5 lines, for phosphor-make to make.
OTHER_SHAPES = """# pages of other shapes
== page 1 ==
kettle bbs
|telnet only
== page 2 ==
  indented
== page 3 ==
a

b
c
d
"""


def main():
    program, message_text = sys.argv[1:3]
    check(program, message_text, 1)
    if len(sys.argv) > 3:
        with tempfile.TemporaryDirectory() as work:
            text = os.path.join(work, "message.txt")
            with open(text, "w", encoding="utf-8") as f:
                f.write(OTHER_SHAPES)
            subprocess.run([sys.argv[3], "--message", text, "--out", os.path.join(work, "out")], check=True)
            check(os.path.join(work, "out", "PHOSPHOR.advert"), text, 2)
    print("advert reader: all passed")


if __name__ == "__main__":
    try:
        main()
    except AssertionError as error:
        print("FAIL:", error, file=sys.stderr)
        sys.exit(1)
