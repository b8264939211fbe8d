#!/usr/bin/env python3
"""Looks at the text window's glyphs: draws them enlarged and measures how
far apart they are.

    glyphs.py strip FONT... [-o OUT.png] [--scale N] [--grid] [--wrap N]
    glyphs.py text FONT... -l LINE [-l LINE ...] [-o OUT.png] [--scale N]
                                                  [--grid] [--window]
    glyphs.py distances FONT... [--closest N] [--min D] [--pair AB ...]
                                [--pair-min D]

FONT is a glyph file in the form of font.txt: comment lines ('#' alone or
followed by a space), and for each glyph a label line, then one row of
pixels a line, '#' ink and '.' paper.  A label is the character alone, or
"U+XXXX", a space and the character, for glyphs such as '#' whose line
alone would read as a comment.

strip   draws every glyph of each file in cell order, one band a file,
        wrapped every --wrap cells (default 20).
text    draws lines of text in the glyphs of all the files (the first file
        that has a character wins); a space is an empty cell.  Cells and
        lines are as far apart as the typewriter sets them.  --window draws
        one page inside the window's box as the typewriter places it (at
        most its lines and positions), white ink and border on a reddish
        paper, so that a page can be read as on the screen.
distances
        counts, for every pair of glyphs in all the files and the space
        (an empty cell), the pixels in which their cells differ, lists the
        --closest pairs (default 12) and fails (exit code 1) if any pair
        differs in fewer than --min pixels (default 3), or a pair named by
        --pair (two characters; default s5, o0 and b8) in fewer than
        --pair-min (default 5).

The sizes come from the program's own headers: the cell, the page and the
window from assets/layout.hpp, the rows of the layer from the screen's
width in platform/platform.hpp, the typewriter's steps from
text_window/text_window.hpp.  The rules of assets/rules.cpp check the
geometry of a base strip (which glyphs ink the top row, the hyphen and full
stop blocks) when phosphor-embed or phosphor-make reads one; this script
only draws and measures.

Pictures are PNG; --scale (default 8) is the size of one pixel, and --grid
draws a faint line between pixels and a brighter one round each cell.
"""
import argparse
import itertools
import os
import re
import signal
import struct
import sys
import zlib

# The program's sources: this file lies in src/assets/art.
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

INK = (255, 255, 255)
PAPER = (16, 16, 24)
WINDOW_PAPER = (150, 40, 60)
GRID = (52, 52, 64)
GRID_ON_INK = (200, 200, 210)
CELL_GRID = (96, 96, 120)


class FontError(Exception):
    pass


def header_numbers(*paths):
    """The integer constants of C++ headers (`inline constexpr T name = 123;`)."""
    numbers = {}
    for path in paths:
        with open(os.path.join(SOURCE, path), encoding="utf-8") as f:
            for name, value in re.findall(r"constexpr\s+[\w:]+\s+(\w+)\s*=\s*(0x[0-9A-Fa-f]+|\d+)\s*;", f.read()):
                numbers[name] = int(value, 0)
    return numbers


class Layout:
    def __init__(self):
        headers = ("assets/layout.hpp", "platform/platform.hpp", "text_window/text_window.hpp")
        n = header_numbers(*headers)
        wanted = ("glyph_width", "glyph_height", "page_lines", "line_positions", "shown_positions",
                  "window_width", "window_height", "screen_width", "page_start_cursor", "cell_step",
                  "line_feed_step")
        lost = [name for name in wanted if name not in n]
        if lost:
            raise FontError(f"{', '.join(lost)} not found in {', '.join(headers)}")
        self.pitch = n["glyph_width"]            # the cell; its last column is always paper
        self.width = self.pitch - 1              # the ink columns
        self.height = n["glyph_height"]
        self.lines = n["page_lines"]
        self.positions = n["shown_positions"]
        # The text box is the window; the layer has the screen's rows.
        self.box = (n["window_width"], n["window_height"])
        layer_width = n["screen_width"]
        # The typewriter adds a cell step before each byte and a line feed
        # after the line's ';', all to one offset in the layer's rows.
        first = n["page_start_cursor"] + n["cell_step"]
        self.origin = (first % layer_width, first // layer_width)
        line = n["cell_step"] * (n["line_positions"] + 1) + n["line_feed_step"]
        self.line_pitch = line // layer_width


class Glyph:
    def __init__(self, char, rows, where):
        self.char = char
        self.rows = rows
        self.where = where

    def ink(self, x, y):
        return self.rows[y][x] == "#"

    def bits(self):
        return {(x, y) for y, row in enumerate(self.rows) for x, c in enumerate(row) if c == "#"}


def parse_label(text, where):
    if len(text) == 1:
        return text
    if text.startswith("U+"):
        code, _, shown = text.partition(" ")
        try:
            char = chr(int(code[2:], 16))
        except ValueError:
            raise FontError(f"{where}: '{code}' is not a code point")
        if shown != char:
            raise FontError(f"{where}: {code} is '{char}', not '{shown}'")
        return char
    raise FontError(f"{where}: expected a glyph's label: its character, or U+XXXX and the character")


def read_font(path, layout):
    with open(path, encoding="utf-8") as f:
        lines = [(n, line.rstrip("\n")) for n, line in enumerate(f, 1)]
    lines = [(n, t) for n, t in lines if t != "" and t != "#" and not t.startswith("# ")]
    glyphs, i = [], 0
    while i < len(lines):
        n, label = lines[i]
        char = parse_label(label, f"{path}:{n}")
        rows = lines[i + 1:i + 1 + layout.height]
        if len(rows) != layout.height:
            raise FontError(f"{path}:{n}: glyph '{char}' needs {layout.height} rows")
        for rn, row in rows:
            if len(row) != layout.width or set(row) - set(".#"):
                raise FontError(f"{path}:{rn}: a glyph row is {layout.width} characters of '.' and '#'")
        if any(g.char == char for g in glyphs):
            raise FontError(f"{path}:{n}: glyph '{char}' twice")
        glyphs.append(Glyph(char, [row for _, row in rows], f"{path}:{n}"))
        i += 1 + layout.height
    return glyphs


# --- pictures ---------------------------------------------------------------

def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b).  Written whole under a temporary name and
    renamed, so that a picture is never seen half written."""
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    tmp = os.path.join(os.path.dirname(os.path.abspath(path)), f".{os.path.basename(path)}.{os.getpid()}")
    try:
        with open(tmp, "wb") as f:
            f.write(png)
            f.flush()
            os.fsync(f.fileno())
        os.replace(tmp, path)
    except BaseException:
        if os.path.exists(tmp):
            os.unlink(tmp)
        raise


class Canvas:
    """An image in whole pixels of the font, scaled when written."""

    def __init__(self, layout, width, height, paper):
        self.layout = layout
        self.width, self.height = width, height
        self.px = [[paper] * width for _ in range(height)]
        self.cells = []          # top-left corners of the drawn cells, for the grid

    def cell(self, x0, y0, glyph):
        self.cells.append((x0, y0))
        if glyph is not None:
            for x, y in glyph.bits():
                self.px[y0 + y][x0 + x] = INK

    def write(self, path, scale, grid):
        big = [[p for p in row for _ in range(scale)] for row in self.px for _ in range(scale)]
        if grid and scale >= 4:
            pitch, height = self.layout.pitch, self.layout.height
            for cx, cy in self.cells:
                # A faint line along the top and the left of every pixel of
                # the cell, lighter over paper and darker over ink.
                for y in range(height):
                    for x in range(pitch):
                        X, Y = (cx + x) * scale, (cy + y) * scale
                        ink = big[Y + 1][X + 1] == INK
                        for k in range(scale):
                            big[Y][X + k] = big[Y + k][X] = GRID_ON_INK if ink else GRID
                X0, Y0 = cx * scale, cy * scale
                X1 = min(X0 + pitch * scale, len(big[0]) - 1)
                Y1 = min(Y0 + height * scale, len(big) - 1)
                for X in range(X0, X1 + 1):
                    big[Y0][X] = big[Y1][X] = CELL_GRID
                for Y in range(Y0, Y1 + 1):
                    big[Y][X0] = big[Y][X1] = CELL_GRID
        write_png(path, self.width * scale, self.height * scale, big)


def draw_strips(layout, fonts, wrap):
    bands = [glyphs[i:i + wrap] for glyphs in fonts for i in range(0, len(glyphs), wrap)]
    margin = 2
    canvas = Canvas(layout, 2 * margin + layout.pitch * max(len(b) for b in bands),
                    2 * margin + layout.line_pitch * len(bands) - (layout.line_pitch - layout.height),
                    PAPER)
    for j, band in enumerate(bands):
        for k, glyph in enumerate(band):
            canvas.cell(margin + layout.pitch * k, margin + layout.line_pitch * j, glyph)
    return canvas


def draw_text(layout, fonts, lines, window):
    table = {}
    for glyphs in fonts:
        for g in glyphs:
            table.setdefault(g.char, g)
    missing = sorted({c for line in lines for c in line if c != " " and c not in table})
    if missing:
        raise FontError("the fonts have no glyph for " + " ".join(f"'{c}'" for c in missing))
    if window:
        if len(lines) > layout.lines or any(len(line) > layout.positions for line in lines):
            raise FontError(f"a page in the window is at most {layout.lines} lines of "
                            f"{layout.positions} characters")
        width, height = layout.box
        canvas = Canvas(layout, width, height, WINDOW_PAPER)
        for x in range(width):
            canvas.px[0][x] = canvas.px[height - 1][x] = INK
        for y in range(height):
            canvas.px[y][0] = canvas.px[y][width - 1] = INK
        x0, y0 = layout.origin
    else:
        margin = 2
        width = 2 * margin + layout.pitch * max(len(line) for line in lines)
        height = 2 * margin + layout.line_pitch * len(lines) - (layout.line_pitch - layout.height)
        canvas = Canvas(layout, width, height, PAPER)
        x0 = y0 = margin
    for j, line in enumerate(lines):
        for k, c in enumerate(line):
            canvas.cell(x0 + layout.pitch * k, y0 + layout.line_pitch * j, None if c == " " else table[c])
    return canvas


# --- distances --------------------------------------------------------------

def distances(layout, fonts):
    """Every pair of cells, the space included, with the number of pixels
    in which they differ, closest first."""
    cells = [g for glyphs in fonts for g in glyphs]
    cells.append(Glyph(" ", ["." * layout.width] * layout.height, "space"))
    pairs = [(len(a.bits() ^ b.bits()), a.char, b.char) for a, b in itertools.combinations(cells, 2)]
    pairs.sort()
    return len(cells), pairs


def shown(c):
    return "space" if c == " " else c


def measure(layout, fonts, closest, least, named, named_least):
    count, pairs = distances(layout, fonts)
    print(f"{count} cells (the space included), {len(pairs)} pairs; the closest:")
    for d, a, b in pairs[:closest]:
        print(f"  {d:2}  {shown(a)} {shown(b)}")
    by_pair = {frozenset((a, b)): d for d, a, b in pairs}
    faults = [f"'{shown(a)}' and '{shown(b)}' differ in {d} pixels, fewer than {least}"
              for d, a, b in pairs if d < least]
    for pair in named:
        if len(pair) != 2 or frozenset(pair) not in by_pair:
            faults.append(f"--pair {pair}: not two glyphs of the fonts")
            continue
        d = by_pair[frozenset(pair)]
        print(f"  {d:2}  {pair[0]} {pair[1]} (named)")
        if d < named_least:
            faults.append(f"'{pair[0]}' and '{pair[1]}' differ in {d} pixels, fewer than {named_least}")
    sys.stdout.flush()
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


def main(argv):
    parser = argparse.ArgumentParser(description="Draws and measures the text window's glyphs.")
    sub = parser.add_subparsers(dest="command", required=True)
    for command in ("strip", "text"):
        p = sub.add_parser(command)
        p.add_argument("fonts", nargs="+")
        p.add_argument("-o", "--out", default=f"{command}.png")
        p.add_argument("--scale", type=int, default=8)
        p.add_argument("--grid", action="store_true")
        if command == "strip":
            p.add_argument("--wrap", type=int, default=20)
        else:
            p.add_argument("-l", "--line", action="append", required=True)
            p.add_argument("--window", action="store_true")
    p = sub.add_parser("distances")
    p.add_argument("fonts", nargs="+")
    p.add_argument("--closest", type=int, default=12)
    p.add_argument("--min", type=int, default=3)
    p.add_argument("--pair", action="append")
    p.add_argument("--pair-min", type=int, default=5)
    args = parser.parse_args(argv)
    if getattr(args, "scale", 1) < 1 or getattr(args, "wrap", 1) < 1:
        parser.error("--scale and --wrap are at least 1")

    # A signal ends the run through the same clean-up as an error.
    for sig in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, lambda number, _: sys.exit(128 + number))
    try:
        layout = Layout()
        fonts = [read_font(path, layout) for path in args.fonts]
        if args.command == "strip":
            draw_strips(layout, fonts, args.wrap).write(args.out, args.scale, args.grid)
        elif args.command == "text":
            draw_text(layout, fonts, args.line, args.window).write(args.out, args.scale, args.grid)
        else:
            return measure(layout, fonts, args.closest, args.min, args.pair or ["s5", "o0", "b8"],
                           args.pair_min)
    except (FontError, OSError) as e:
        print(f"glyphs.py: {e}", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
