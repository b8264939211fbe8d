#!/usr/bin/env python3
"""Renders the picture as the display would show it, for looking at the art.

    preview.py LOGO.txt FONT.txt OUT.ppm

Each 6-bit DAC value v is shown as (255 * v + 31) // 63.  The font strip's
ink (80h) is drawn white and its paper black, as over the text window.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import embed  # noqa: E402

PALETTE = [
    (0, 0, 0), (24, 13, 9), (22, 10, 7), (19, 7, 5), (20, 3, 11), (17, 3, 9),
    (14, 2, 7), (10, 1, 5), (31, 20, 12), (30, 14, 10), (29, 8, 10), (28, 7, 14),
    (23, 5, 11), (19, 3, 9), (7, 0, 12), (2, 5, 11), (0, 0, 8), (29, 12, 10),
    (28, 11, 8), (24, 7, 6), (22, 6, 5), (29, 16, 11),
]


def colour(index):
    if index == 0x80:
        return (255, 255, 255)
    return tuple((255 * v + 31) // 63 for v in PALETTE[index])


def main(logo_path, font_path, out_path):
    pixels = embed.build_picture(embed.read_logo(logo_path), embed.read_font(font_path))
    with open(out_path, "wb") as f:
        f.write(b"P6\n320 100\n255\n")
        f.write(bytes(c for v in pixels for c in colour(v)))


if __name__ == "__main__":
    main(*sys.argv[1:])
