#!/usr/bin/env python3
"""Renders the picture of an advert as the display would show it, for
looking at the art.

    phosphor-embed advert logo.txt font.txt scroll_text.txt OUT.advert
    preview.py OUT.advert OUT.ppm

Each 6-bit DAC value v of the advert's palette is shown as
(255 * v + 31) // 63.  The font strip's ink (80h) is drawn white and its
paper black, as over the text window.  docs/advert.md gives the layout.
"""
import sys

PICTURE_OFFSET = 32
PICTURE_BYTES = 320 * 100
PALETTE_OFFSET = PICTURE_OFFSET + PICTURE_BYTES


def main(advert_path, out_path):
    with open(advert_path, "rb") as f:
        block = f.read()
    pixels = block[PICTURE_OFFSET:PALETTE_OFFSET]
    palette = block[PALETTE_OFFSET:PALETTE_OFFSET + 768]

    def colour(index):
        if index == 0x80:
            return (255, 255, 255)
        return tuple((255 * v + 31) // 63 for v in palette[3 * index:3 * index + 3])

    with open(out_path, "wb") as f:
        f.write(b"P6\n320 100\n255\n")
        f.write(bytes(c for v in pixels for c in colour(v)))


if __name__ == "__main__":
    main(*sys.argv[1:])
