#!/usr/bin/env python3
"""Every kind of video phosphor-capture writes says how its colours are coded,
and a player that decodes it as it says gets the frame's colours back.

For each kind, ffprobe must find the colour matrix, primaries, transfer and
range both in the container and in the coded frames; then ffmpeg decodes
frames 121 (the red window) and 304 (white text on it) to RGB with the
matrix and range the file names, and reads each VGA pixel at the centre of
its block. A lossless video must be within 2 levels of the exact colour at
every pixel. A lossy one loses the moving background's grain, so there the
median of the pixels of each colour that fills a large even area (a colour
whose 5 x 5 neighbourhood is all its own at 1,000 pixels or more: the
window, the background) must be within 2 levels: the wrong matrix puts
the window's red 10 levels off.

    capture_video_colour_test.py PHOSPHOR_CAPTURE
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile

WIDTH, HEIGHT = 320, 200
RECORD = WIDTH * HEIGHT + 768
FIRST, LAST = 121, 304
CHECKED = (121, 304)
TOLERANCE = 2
EVEN_RADIUS, EVEN_AREA = 2, 1000

H264 = {"color_space": "bt709", "color_range": "tv"}
RGB = {"color_space": "gbr", "color_range": "pc"}
# What the RGB values themselves are, whatever the coding: sRGB.
SRGB = {"color_primaries": "bt709", "color_transfer": "iec61966-2-1"}
# name, file, further arguments, through a pipe, lossy, the coding ffprobe must show
KINDS = [
    ("lossless MP4", "intro.mp4", [], False, False, H264),
    ("lossless MP4 streamed into a pipe", "stream.mp4", [], True, False, H264),
    ("lossless MKV", "intro.mkv", [], False, False, RGB),
    ("lossy MP4", "small.mp4", ["--lossy"], False, True, H264),
    ("lossy MKV", "small.mkv", ["--lossy"], False, True, H264),
]


def exact_frames(tool, scratch):
    """Frame number -> 64,000 RGB triples, from the dump's indices and DAC."""
    dump = os.path.join(scratch, "frames.raw")
    subprocess.run([tool, "--quiet", "--frames", f"{FIRST}-{LAST}", "--dump", dump], check=True)
    data = open(dump, "rb").read()
    frames = {}
    for number in CHECKED:
        record = data[(number - FIRST) * RECORD:(number - FIRST + 1) * RECORD]
        pixels, dac = record[:WIDTH * HEIGHT], record[WIDTH * HEIGHT:]
        # The DAC's 6 bits as 8: (255 v + 31) / 63, so 63 is 255.
        colours = [(255 * v + 31) // 63 for v in dac]
        frames[number] = [tuple(colours[3 * i:3 * i + 3]) for i in pixels]
    return frames


def colour_fields(path, section, extra=()):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-read_intervals", "%+#1",
                          "-show_entries", section + "=" + ",".join(("color_space", "color_primaries",
                                                                     "color_transfer", "color_range") + extra),
                          "-of", "json", path], check=True, capture_output=True, text=True).stdout
    return json.loads(out)["streams" if section == "stream" else "frames"][0]


def decoded(path, stream):
    """The checked frames decoded as the file says: frame number -> RGB bytes."""
    width, height = stream["width"], stream["height"]
    if stream["color_space"] == "gbr":
        convert = "format=rgb24"
    else:
        # The matrix and range the file names; each colour sample taken
        # as it is, not filtered across blocks.
        convert = (f"scale=in_color_matrix={stream['color_space']}:in_range={stream['color_range']}"
                   ":flags=neighbor+accurate_rnd+full_chroma_int,format=rgb24")
    select = "+".join(f"eq(n\\,{number - FIRST})" for number in CHECKED)
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vf", f"select={select},{convert}",
                          "-vsync", "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1"],
                         check=True, capture_output=True).stdout
    size = width * height * 3
    if len(raw) != size * len(CHECKED):
        raise AssertionError(f"{path}: decoded {len(raw)} bytes, not {len(CHECKED)} frames of {width}x{height}")
    return {number: raw[k * size:(k + 1) * size] for k, number in enumerate(CHECKED)}


def centres(rgb, width, height):
    """The colour at the centre of each VGA pixel's block, rows top first."""
    scale = width // WIDTH
    shown = []
    for y in range(HEIGHT):
        # The rows that show row y: those whose y * 200 / height rounds down to it.
        top = -(-y * height // HEIGHT)
        bottom = -(-(y + 1) * height // HEIGHT)
        row = (top + bottom - 1) // 2
        for x in range(WIDTH):
            at = (row * width + x * scale + scale // 2) * 3
            shown.append(tuple(rgb[at:at + 3]))
    return shown


def levels(a, b):
    return max(abs(p - q) for p, q in zip(a, b))


def worst_pixel(shown, exact):
    """The pixel farthest from its colour: 'N levels at x X, y Y (got for wanted)'."""
    i = max(range(len(exact)), key=lambda i: levels(shown[i], exact[i]))
    return levels(shown[i], exact[i]), f"at x {i % WIDTH}, y {i // WIDTH} ({shown[i]} for {exact[i]})"


def worst_even_colour(shown, exact):
    """Of the colours that fill a large even area, the one whose median is farthest off."""
    groups = {}
    r = EVEN_RADIUS
    for y in range(r, HEIGHT - r):
        for x in range(r, WIDTH - r):
            colour = exact[y * WIDTH + x]
            if all(exact[(y + j) * WIDTH + x + i] == colour for j in range(-r, r + 1) for i in range(-r, r + 1)):
                groups.setdefault(colour, []).append(shown[y * WIDTH + x])
    worst = (-1, "no large even area")
    for colour, pixels in groups.items():
        if len(pixels) < EVEN_AREA:
            continue
        median = tuple(statistics.median(p[k] for p in pixels) for k in range(3))
        worst = max(worst, (levels(median, colour), f"median {median} of {len(pixels)} pixels of {colour}"))
    return worst


def main():
    tool = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        exact = exact_frames(tool, scratch)
        for name, file, arguments, piped, lossy, coding in KINDS:
            path = os.path.join(scratch, file)
            command = [tool, "--quiet", "--frames", f"{FIRST}-{LAST}"] + arguments
            if piped:
                with open(path, "wb") as out:
                    capture = subprocess.Popen(command + ["--video", "/dev/stdout"], stdout=subprocess.PIPE)
                    out.write(capture.stdout.read())
                    if capture.wait() != 0:
                        raise AssertionError(f"{name}: phosphor-capture failed")
            else:
                subprocess.run(command + ["--video", path], check=True)
            expected = {**coding, **SRGB}
            stream = colour_fields(path, "stream", ("width", "height"))
            frame = colour_fields(path, "frame")
            problems = [f"{where} shows {shown}" for where, shown in
                        (("the container", {key: stream.get(key) for key in expected}),
                         ("the first frame", {key: frame.get(key) for key in expected})) if shown != expected]
            if problems:
                failures.append(f"{name}: " + "; ".join(problems) + f", not {expected}")
                continue
            frames = decoded(path, stream)
            for number in CHECKED:
                shown = centres(frames[number], stream["width"], stream["height"])
                off, where = (worst_even_colour if lossy else worst_pixel)(shown, exact[number])
                verdict = "ok" if off <= TOLERANCE else "FAIL"
                print(f"{verdict} {name}, frame {number}: {off:g} levels off, the most: {where}")
                if off > TOLERANCE:
                    failures.append(f"{name}, frame {number}: {off:g} levels off {where}")
    if failures:
        for failure in failures:
            print("FAIL:", failure, file=sys.stderr)
        sys.exit(1)
    print("video colours: all passed")


if __name__ == "__main__":
    main()
