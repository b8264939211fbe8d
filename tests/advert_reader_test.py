#!/usr/bin/env python3
"""A reader of the advert block written from docs/advert.md alone, none of
the program's code: it finds the built-in block in a program as the document
says, checks its header and CRC-32, reads the message position by position
(a space or the character code of a font character; the marks only where
the layout puts them) and the glyph of each character in the picture's font
strip, and compares the lines with the message's text form, placed as the
document's text form places them.

    advert_reader_test.py PROGRAM MESSAGE_TEXT
"""
import struct
import sys
import zlib

MAGIC = b"PHOSPHOR ADVERT\x1a"
BLOCK_BYTES = 33288
SIZES = (32000, 768, 484)
PICTURE_AT, PALETTE_AT, MESSAGE_AT = 32, 32032, 32800
FONT = "abcdefghijklmnopqrstuvwxyz0123456789!-/."
PAGES, LINES, POSITIONS, SHOWN = 4, 6, 19, 17
LINE_BYTES, PAGE_BYTES = 20, 121
STRIP_ROW, GLYPH_WIDTH, GLYPH_HEIGHT = 78, 8, 6


def find_block(data):
    """The first run of bytes with the magic whose header and CRC-32 are right."""
    at = data.find(MAGIC)
    while at >= 0:
        block = data[at:at + BLOCK_BYTES]
        if len(block) == BLOCK_BYTES:
            version, zero = struct.unpack_from("<HH", block, 16)
            sizes = struct.unpack_from("<III", block, 20)
            (crc,) = struct.unpack_from("<I", block, BLOCK_BYTES - 4)
            if version == 1 and zero == 0 and sizes == SIZES and zlib.crc32(block[:-4]) == crc:
                return block
        at = data.find(MAGIC, at + 1)
    raise AssertionError("no advert block")


def read_message(message):
    """The message as pages of lines, each line its 19 positions as text."""
    pages = []
    for p in range(PAGES):
        page = message[PAGE_BYTES * p:PAGE_BYTES * (p + 1)]
        lines = []
        for n in range(LINES):
            line = page[LINE_BYTES * n:LINE_BYTES * (n + 1)]
            where = f"page {p + 1}, line {n + 1}"
            if line[POSITIONS] != ord(";"):
                raise AssertionError(f"{where}: byte 19 is {line[POSITIONS]:02X}h, not ';'")
            for k, code in enumerate(line[:POSITIONS]):
                if code != 0x20 and chr(code) not in FONT:
                    raise AssertionError(f"{where}, position {k}: {code:02X}h is neither a space nor a font character")
                if k >= SHOWN and code != 0x20:
                    raise AssertionError(f"{where}, position {k}: not a space, outside the window")
            lines.append(line[:POSITIONS].decode("ascii"))
        end = page[PAGE_BYTES - 1]
        if end != (0x2B if p == PAGES - 1 else 0xDB):
            raise AssertionError(f"page {p + 1} ends with {end:02X}h")
        pages.append(lines)
    return pages


def glyph(picture, character):
    """The character's cell of the font strip, as rows of '#' (ink) and '.'."""
    x0 = GLYPH_WIDTH * FONT.index(character)
    return ["".join("#" if picture[320 * (STRIP_ROW + y) + x0 + x] else "." for x in range(GLYPH_WIDTH))
            for y in range(GLYPH_HEIGHT)]


def placed(text):
    """A line of the text form in its 19 positions."""
    if text.startswith("|"):
        text = text[1:]
    elif not text.startswith(" "):
        # Centred in positions 0-16, an odd spare space to the right.
        text = " " * ((SHOWN - len(text)) // 2) + text
    return text.ljust(POSITIONS)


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


def main():
    program, message_text = sys.argv[1:3]
    block = find_block(open(program, "rb").read())
    picture = block[PICTURE_AT:PICTURE_AT + SIZES[0]]
    palette = block[PALETTE_AT:PALETTE_AT + SIZES[1]]
    pages = read_message(block[MESSAGE_AT:MESSAGE_AT + SIZES[2]])
    if max(palette) > 63:
        raise AssertionError(f"a palette level of {max(palette)}, above 63")

    for number, lines in enumerate(pages, 1):
        print(f"page {number}:")
        for line in lines:
            print(f"  |{line[:SHOWN]}|")
    # Every character the message uses has ink in its cell, all of it left
    # of the cell's last column, which spaces the characters.
    for character in sorted({c for lines in pages for line in lines for c in line if c != " "}):
        rows = glyph(picture, character)
        if not any("#" in row for row in rows) or any(row[-1] == "#" for row in rows):
            raise AssertionError(f"the glyph of {character!r} is not a character's cell: {rows}")
    print("the glyph of 'a':", *glyph(picture, "a"), sep="\n  ")

    expected = read_text_form(open(message_text, encoding="utf-8").read())
    for p, (got, want) in enumerate(zip(pages, expected), 1):
        for n, (a, b) in enumerate(zip(got, want), 1):
            if a != b:
                raise AssertionError(f"page {p}, line {n}: the block holds {a!r}, the text form places {b!r}")
    if [len(lines) for lines in expected] != [LINES] * PAGES:
        raise AssertionError(f"the text form has pages of {[len(lines) for lines in expected]} lines")
    print("advert reader: all passed")


if __name__ == "__main__":
    try:
        main()
    except AssertionError as error:
        print("FAIL:", error, file=sys.stderr)
        sys.exit(1)
