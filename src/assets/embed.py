#!/usr/bin/env python3
"""Turns the editable sources of the built-in data into C++ definitions.

    embed.py picture LOGO.txt FONT.txt OUT.cpp
    embed.py sine SINE.txt OUT.cpp
    embed.py scroll-text SCROLL_TEXT.txt OUT.cpp

Every source is checked while it is read; a fault stops the build with the
file, the line and the reason.
"""
import sys

WIDTH = 320
LOGO_ROWS = 76
FONT_ROW = 78
CELL_W, CELL_H = 8, 6
FONT_ORDER = "abcdefghijklmnopqrstuvwxyz0123456789!-/."
# Glyphs whose ink starts in the strip's top row; all others start one lower.
TALL = set("adefjkoprtuy!/")
# Indices of the logo map: one character a pixel, base 22; '.' is the background.
LOGO_DIGITS = "0123456789abcdefghijkl"


class SourceError(Exception):
    pass


def fail(path, line, reason):
    raise SourceError("%s:%d: %s" % (path, line, reason))


def content_lines(path):
    """The lines of a source file with their numbers, comment lines left out."""
    with open(path, encoding="ascii") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            # A comment is '#' followed by a space, which no pixel row can hold.
            if line == "#" or line.startswith("# "):
                continue
            yield number, line


def read_logo(path):
    rows = []
    for number, line in content_lines(path):
        if len(line) != WIDTH:
            fail(path, number, "a row must be %d pixels wide, not %d" % (WIDTH, len(line)))
        row = []
        for x, ch in enumerate(line):
            if ch == ".":
                value = 16
            elif ch in LOGO_DIGITS:
                value = LOGO_DIGITS.index(ch)
            else:
                fail(path, number, "column %d: %r is not a pixel character" % (x, ch))
            if value == 0:
                fail(path, number, "column %d: index 0 may not appear in the logo area" % x)
            if value != 16 and not (10 <= len(rows) <= 56 and 8 <= x <= 316):
                fail(path, number, "column %d: lettering outside rows 10-56, columns 8-316" % x)
            row.append(value)
        rows.append(row)
    if len(rows) != LOGO_ROWS:
        fail(path, number, "the logo area has %d rows, not %d" % (LOGO_ROWS, len(rows)))
    return rows


def read_font(path):
    glyphs = {}
    lines = list(content_lines(path))
    i = 0
    while i < len(lines):
        number, label = lines[i]
        if label == "":
            i += 1
            continue
        if len(label) != 1:
            fail(path, number, "expected a glyph's character alone on its line")
        expected = FONT_ORDER[len(glyphs)] if len(glyphs) < len(FONT_ORDER) else None
        if label != expected:
            fail(path, number, "glyph %r out of order, expected %r" % (label, expected))
        rows = lines[i + 1 : i + 1 + CELL_H]
        if len(rows) != CELL_H:
            fail(path, number, "glyph %r needs %d rows" % (label, CELL_H))
        bitmap = []
        for rn, row in rows:
            if len(row) != CELL_W - 1 or set(row) - set(".#"):
                fail(path, rn, "a glyph row is 7 characters of '.' and '#'")
            bitmap.append([ch == "#" for ch in row])
        check_glyph(path, number, label, bitmap)
        glyphs[label] = bitmap
        i += 1 + CELL_H
    if len(glyphs) != len(FONT_ORDER):
        fail(path, len(lines), "the font has %d glyphs, not %d" % (len(glyphs), len(FONT_ORDER)))
    return [glyphs[c] for c in FONT_ORDER]


def check_glyph(path, number, label, bitmap):
    if label in "-.":
        lo, hi = (0, 5) if label == "-" else (1, 4)
        solid = [[2 <= y <= 4 and lo <= x <= hi for x in range(CELL_W - 1)] for y in range(CELL_H)]
        if bitmap != solid:
            fail(path, number, "glyph %r must be a solid block in rows 2-4, columns %d-%d" % (label, lo, hi))
        return
    if any(bitmap[0]) != (label in TALL):
        fail(path, number, "glyph %r %s reach the top row" % (label, "must" if label in TALL else "must not"))
    if not any(bitmap[CELL_H - 1]):
        fail(path, number, "glyph %r must reach the bottom row" % label)


def build_picture(logo, font):
    picture = [[0] * WIDTH for _ in range(100)]
    for y, row in enumerate(logo):
        picture[y] = list(row)
    for k, bitmap in enumerate(font):
        for dy in range(CELL_H):
            for dx in range(CELL_W - 1):
                if bitmap[dy][dx]:
                    picture[FONT_ROW + dy][CELL_W * k + dx] = 0x80
    return [v for row in picture for v in row]


def c_array(values, per_line=20):
    out = []
    for i in range(0, len(values), per_line):
        out.append("    " + ", ".join(str(v) for v in values[i : i + per_line]) + ",")
    return "\n".join(out)


def write(path, text):
    with open(path, "w", encoding="ascii") as f:
        f.write(text)


def emit_picture(logo_path, font_path, out_path):
    data = build_picture(read_logo(logo_path), read_font(font_path))
    write(out_path, "// Generated from %s and %s; edit those.\n"
          '#include "assets/picture.hpp"\n\nnamespace assets {\n\n'
          "const std::array<std::uint8_t, picture_bytes> picture{{\n%s\n}};\n\n}  // namespace assets\n"
          % (logo_path.split("/")[-1], font_path.split("/")[-1], c_array(data)))


def emit_sine(sine_path, out_path):
    values = []
    for number, line in content_lines(sine_path):
        for word in line.split():
            try:
                values.append(int(word))
            except ValueError:
                fail(sine_path, number, "%r is not an integer" % word)
    if len(values) != 360:
        fail(sine_path, number, "the table has %d entries, not 360" % len(values))
    write(out_path, "// Generated from %s; edit that.\n"
          '#include "assets/sine_table.hpp"\n\nnamespace assets {\n\n'
          "const std::array<std::int16_t, 360> sine_table{{\n%s\n}};\n\n}  // namespace assets\n"
          % (sine_path.split("/")[-1], c_array(values, 10)))


# The typed message: pages of lines of 19 positions and an end-of-line byte,
# each page followed by its end byte, the last one by the end of the message.
PAGES = 4
PAGE_LINES = 6
LINE_POSITIONS = 19
SHOWN_POSITIONS = 17
END_OF_LINE = ord(";")
END_OF_PAGE = 0xDB
END_OF_MESSAGE = ord("+")
SCROLL_TEXT_BYTES = PAGES * (PAGE_LINES * (LINE_POSITIONS + 1) + 1)


def place_line(path, number, line):
    """The 19 positions of one message line, centred unless written indented."""
    line = line.rstrip(" ")
    for x, ch in enumerate(line):
        if ch != " " and ch not in FONT_ORDER:
            why = " (the font has no capitals)" if ch.isupper() else ""
            fail(path, number, "column %d: %r is not a character of the font%s" % (x, ch, why))
    if line.startswith(" "):
        if len(line) > LINE_POSITIONS:
            fail(path, number, "line too long: %d positions, a line has %d" % (len(line), LINE_POSITIONS))
        if len(line) > SHOWN_POSITIONS:
            fail(path, number, "positions %d-%d must be blank, the window does not show them"
                 % (SHOWN_POSITIONS, LINE_POSITIONS - 1))
        return line.ljust(LINE_POSITIONS)
    if len(line) > SHOWN_POSITIONS:
        fail(path, number, "line too long: %d characters, at most %d fit in the window"
             % (len(line), SHOWN_POSITIONS))
    left = (SHOWN_POSITIONS - len(line)) // 2
    return (" " * left + line).ljust(LINE_POSITIONS)


def read_scroll_text(path):
    pages = []
    number = 0
    for number, line in content_lines(path):
        if line.startswith("=="):
            expected = "== page %d ==" % (len(pages) + 1)
            if line != expected:
                fail(path, number, "expected the page header %r" % expected)
            if pages and len(pages[-1]) != PAGE_LINES:
                fail(path, number, "page %d has %d lines, not %d" % (len(pages), len(pages[-1]), PAGE_LINES))
            if len(pages) == PAGES:
                fail(path, number, "the message has %d pages, not more" % PAGES)
            pages.append([])
            continue
        if not pages:
            fail(path, number, "text before the first page header '== page 1 =='")
        pages[-1].append(place_line(path, number, line))
    if len(pages) != PAGES:
        fail(path, number, "the message has %d pages, not %d" % (len(pages), PAGES))
    if len(pages[-1]) != PAGE_LINES:
        fail(path, number, "page %d has %d lines, not %d" % (len(pages), len(pages[-1]), PAGE_LINES))
    data = []
    for p, page in enumerate(pages):
        for line in page:
            data += [ord(ch) for ch in line] + [END_OF_LINE]
        data.append(END_OF_MESSAGE if p == PAGES - 1 else END_OF_PAGE)
    assert len(data) == SCROLL_TEXT_BYTES
    return data


def emit_scroll_text(text_path, out_path):
    data = read_scroll_text(text_path)
    write(out_path, "// Generated from %s; edit that.\n"
          '#include "assets/scroll_text.hpp"\n\nnamespace assets {\n\n'
          "const std::array<std::uint8_t, scroll_text_bytes> scroll_text{{\n%s\n}};\n\n}  // namespace assets\n"
          % (text_path.split("/")[-1], c_array(data)))


def main(argv):
    commands = {"picture": (emit_picture, 3), "sine": (emit_sine, 2), "scroll-text": (emit_scroll_text, 2)}
    if len(argv) < 2 or argv[1] not in commands or len(argv) - 2 != commands[argv[1]][1]:
        sys.stderr.write(__doc__)
        return 2
    try:
        commands[argv[1]][0](*argv[2:])
    except SourceError as e:
        sys.stderr.write("error: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
