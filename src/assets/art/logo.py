#!/usr/bin/env python3
"""Draws the PHOSPHOR logo and writes it as the pixel map logo.txt.

    logo.py [OUT]          (default: logo.txt beside this folder)

The letters are outlines with 45-degree cuts on a grid of whole pixels, so
every edge comes out as a clean line or a regular staircase.  The shading is
then put on by hand-made rules: a ramp from the light top to the dark foot,
stepped in bands with one checkered row between neighbours, and single
pixels in the in-between colours where an outline steps.
"""
import os
import sys

WIDTH, ROWS = 320, 76
BG = 16

# The lettering's box: rows TOP .. TOP + H - 1.
TOP, H = 10, 32
STEM = 10     # width of upright strokes
BAR = 7       # height of level strokes
CUT = 6       # the big 45-degree cut on outer corners
NICK = 2      # the small cut on inner corners
BOWL = 19     # bottom of the bowls of P and R, and of the H's bar
GAP = 4       # between letters


def glyph_p(w):
    outer = [(CUT, 0), (w - CUT, 0), (w, CUT), (w, BOWL - CUT), (w - CUT, BOWL),
             (STEM, BOWL), (STEM, H), (0, H), (0, CUT)]
    return [outer], [counter(STEM, BAR, w - STEM, BOWL - BAR)]


def glyph_r(w):
    outer = [(CUT, 0), (w - CUT, 0), (w, CUT), (w, BOWL - CUT), (w - CUT, BOWL),
             (w, BOWL + CUT), (w, H), (w - STEM, H), (w - STEM, BOWL + CUT),
             (w - STEM - CUT, BOWL), (STEM, BOWL), (STEM, H), (0, H), (0, CUT)]
    return [outer], [counter(STEM, BAR, w - STEM, BOWL - BAR)]


def glyph_h(w):
    left = [(0, CUT), (CUT, 0), (STEM, 0), (STEM, H), (0, H)]
    right = [(w - STEM, 0), (w - CUT, 0), (w, CUT), (w, H), (w - STEM, H)]
    bar = box(STEM, BOWL - BAR, w - STEM, BOWL)
    return [left, right, bar], []


def glyph_o(w):
    c = CUT + 2
    outer = [(c, 0), (w - c, 0), (w, c), (w, H - c), (w - c, H), (c, H), (0, H - c), (0, c)]
    return [outer], [counter(STEM, BAR, w - STEM, H - BAR, 3)]


def glyph_s(w):
    m = BOWL - BAR
    outer = [(CUT, 0), (w - NICK, 0), (w, NICK), (w, BAR + 3), (w - STEM, BAR + 3),
             (w - STEM, BAR), (STEM, BAR), (STEM, m), (w - CUT, m), (w, m + CUT),
             (w, H - CUT), (w - CUT, H), (NICK, H), (0, H - NICK), (0, H - BAR - 3),
             (STEM, H - BAR - 3), (STEM, H - BAR), (w - STEM, H - BAR), (w - STEM, m + BAR),
             (CUT, m + BAR), (0, m + BAR - CUT), (0, CUT)]
    return [outer], []


def box(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def counter(x0, y0, x1, y1, c=NICK):
    """A letter's hole, its right-hand corners nicked like the outline's."""
    return [(x0, y0), (x1 - c, y0), (x1, y0 + c), (x1, y1 - c), (x1 - c, y1), (x0, y1)]


WORD = [(glyph_p, 33), (glyph_h, 34), (glyph_o, 35), (glyph_s, 33),
        (glyph_p, 33), (glyph_h, 34), (glyph_o, 35), (glyph_r, 35)]
SLANT = 4     # the lettering leans one pixel right every SLANT rows


def inside(poly, px, py):
    """Even-odd test of a point against a closed outline."""
    hit = False
    for (x0, y0), (x1, y1) in zip(poly, poly[1:] + poly[:1]):
        if (y0 > py) != (y1 > py):
            if px < x0 + (py - y0) * (x1 - x0) / (y1 - y0):
                hit = not hit
    return hit


def letter_mask():
    total = sum(w for _, w in WORD) + GAP * (len(WORD) - 1) + (H - 1) // SLANT
    left = (8 + 316 + 1 - total) // 2
    mask = [[False] * WIDTH for _ in range(ROWS)]
    lefts = []
    x0 = left
    for draw, w in WORD:
        fills, holes = draw(w)
        for y in range(H):
            for x in range(w):
                p = (x + 0.5, y + 0.5)
                if any(inside(f, *p) for f in fills) and not any(inside(h, *p) for h in holes):
                    mask[TOP + y][x0 + x + (H - 1 - y) // SLANT] = True
        lefts.append(x0)
        x0 += w + GAP
    return mask, lefts


# The ramp, top to foot: (index, rows).  A checkered row joins each pair.
RAMP = [(8, 4), (9, 4), (10, 4), (11, 4), (12, 3), (13, 4), (5, 3), (6, 3), (7, 3)]


def ramp_rows():
    rows = []
    for index, n in RAMP:
        rows += [index] * n
    assert len(rows) == H
    return rows


def body_colour(ramp, y, x):
    r = y - TOP
    if 0 < r < SLITS[0] and ramp[r - 1] != ramp[r] and (x + y) % 2 == 0:
        return ramp[r - 1]
    return ramp[r]


SLITS = (22, 25, 28)   # rows of the foot cut through like the lines of a screen


def paint(mask):
    ramp = ramp_rows()
    for y in SLITS:
        mask[TOP + y] = [False] * WIDTH
    img = [[BG] * WIDTH for _ in range(ROWS)]
    for y in range(ROWS):
        for x in range(WIDTH):
            if mask[y][x]:
                img[y][x] = body_colour(ramp, y, x)

    def m(x, y):
        return 0 <= y < ROWS and 0 <= x < WIDTH and mask[y][x]

    upper = range(TOP, TOP + H // 2)
    # Where the outline steps, a pixel of a colour between letter and night.
    step_colour = {8: 1, 9: 2, 10: 3, 11: 4, 12: 4, 13: 14, 5: 14, 6: 15, 7: 15}
    for y in range(TOP, TOP + H):
        for x in range(WIDTH):
            if mask[y][x] or y - TOP in SLITS:
                continue
            vert = m(x, y - 1) or m(x, y + 1)
            horiz = m(x - 1, y) or m(x + 1, y)
            if vert and horiz:
                img[y][x] = step_colour[ramp[y - TOP]]
    # The light falls from the upper left: level strokes catch it on their
    # upper face, the right-hand flanks and the undersides turn away from it.
    lit = {10: 21, 11: 17, 12: 18, 13: 19}
    rim = {9: 21, 10: 17, 11: 18}
    flank = {9: 2, 10: 19, 11: 20, 12: 4}
    under = {8: 1, 9: 3, 10: 20, 11: 4, 12: 14}
    for y in upper:
        for x in range(WIDTH):
            if not mask[y][x]:
                continue
            r = ramp[y - TOP]
            if not m(x, y - 1) and y > TOP:
                img[y][x] = lit.get(r, img[y][x])
            elif not m(x, y + 1):
                img[y][x] = under.get(r, img[y][x])
            elif not m(x + 1, y) and y > TOP + 3:
                img[y][x] = flank.get(r, img[y][x])
            elif not m(x - 1, y) and y > TOP + 3:
                img[y][x] = rim.get(r, img[y][x])
    return img


EDGE = {1, 2, 3, 4, 14, 15, 17, 18, 19, 20, 21}


def settle(img, mask):
    """An edge pixel hemmed in by other edge pixels no longer reads as edge:
    it goes back to the letter's body, or to the night outside it."""
    ramp = ramp_rows()
    changed = True
    while changed:
        changed = False
        for y in range(TOP, TOP + H):
            for x in range(1, WIDTH - 1):
                near = [img[y + dy][x + dx] for dy in (-1, 0, 1) for dx in (-1, 0, 1)]
                if img[y][x] in EDGE and BG not in near:
                    img[y][x] = body_colour(ramp, y, x) if mask[y][x] else BG
                    changed = True


# The signature's letters, three pixels wide and five high.
TINY = {
    "p": ["##.", "#.#", "##.", "#..", "#.."],
    "i": [".#.", "...", ".#.", ".#.", ".#."],
    "x": ["#.#", "#.#", ".#.", "#.#", "#.#"],
    "e": [".##", "#.#", "###", "#..", ".##"],
    "-": ["...", "...", "##.", "...", "..."],
}
HANDLE = "-pixie-"
SIG_TOP, SIG_LEFT, SIG_RIGHT = 43, 144, 172


def signature(img):
    """The artist's mark under the middle of the word: the handle in the
    darkest tones, lit a little at its head, with a shadow to the lower right."""
    width = 4 * len(HANDLE) - 1
    x0 = SIG_LEFT + (SIG_RIGHT + 1 - SIG_LEFT - width - 1) // 2
    ink = set()
    for i, ch in enumerate(HANDLE):
        for dy, row in enumerate(TINY[ch]):
            for dx, c in enumerate(row):
                if c == "#":
                    ink.add((x0 + 4 * i + dx, SIG_TOP + dy))
    for x, y in ink:
        img[y][x] = 5 if y < SIG_TOP + 2 else 6
    for x in range(x0 + 4, x0 + width - 4):
        img[SIG_TOP + 5][x] = 7


# Little four-pointed glints just off the outline, where the light catches
# a corner: (letter, row of the lettering, side).
GLINTS = [(0, 2, "left"), (7, 2, "right")]
GLINT = ["..1..", "..l..", "1l8l1", "..l..", "..1.."]


def glints(img, mask, lefts):
    digits = "0123456789abcdefghijkl"
    for k, gy, side in GLINTS:
        cy = TOP + gy
        span = range(lefts[k], lefts[k] + WORD[k][1] + (H - 1) // SLANT)
        row = [x for x in span if mask[cy][x]]
        cx = row[0] - 2 if side == "left" else row[-1] + 2
        for dy, line in enumerate(GLINT):
            for dx, c in enumerate(line):
                x, y = cx + dx - 2, cy + dy - 2
                if c != "." and not mask[y][x]:
                    img[y][x] = digits.index(c)


def write(img, path):
    digits = "0123456789abcdefghijkl"
    with open(path, "w", encoding="ascii") as f:
        f.write("# The logo area, rows 0-75: one character a pixel, the palette index in\n"
                "# base 22 ('a' = 10 ... 'l' = 21), '.' the background 16.\n"
                "# Drawn by art/logo.py; edit that and run it again.\n")
        for row in img:
            f.write("".join("." if v == BG else digits[v] for v in row) + "\n")


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    out = argv[1] if len(argv) > 1 else os.path.join(here, "..", "logo.txt")
    mask, lefts = letter_mask()
    img = paint(mask)
    glints(img, mask, lefts)
    settle(img, mask)
    signature(img)
    write(img, out)


if __name__ == "__main__":
    main(sys.argv)
