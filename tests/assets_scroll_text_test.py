#!/usr/bin/env python3
"""Feeds the scroll-text generator broken message sources and checks that each
one stops the build with its line and its reason, and that a good one gives
the 484 bytes laid out page by page.

    assets_scroll_text_test.py EMBED.py
"""
import os
import re
import subprocess
import sys
import tempfile

GOOD_PAGES = [
    ["from the board", "phosphor bbs", "", "0311-555-2048", "0311-555-2049", "0311-555-7311"],
    ["a slogan", "over", "six", "lines", "call", "now!"],
    ["our", "sysops", "------", "one", "two", "three"],
    ["credits", "-------", "code.........xy", "logo.........xy", "font.........xy", "1/2/1994"],
]


def source(pages, headers=None):
    lines = ["# a comment line is skipped", "#"]
    for p, page in enumerate(pages):
        lines.append(headers[p] if headers else "== page %d ==" % (p + 1))
        lines += page
    return "\n".join(lines) + "\n"


def with_line(page, line, text):
    pages = [list(p) for p in GOOD_PAGES]
    pages[page][line] = text
    return pages


def line_of(page, line):
    """The file line of a message line in source(): two comments, then per page a header and six lines."""
    return 2 + 7 * page + 1 + line + 1


# name, source, file line expected in the message, reason expected
CASES = [
    ("a centred line of 18 characters", source(with_line(0, 1, "a" * 18)), line_of(0, 1), "line too long"),
    ("an indented line of 20 positions", source(with_line(1, 0, "  " + "b" * 18)), line_of(1, 0), "line too long"),
    ("an indented line reaching position 17", source(with_line(2, 3, " " * 5 + "c" * 13)), line_of(2, 3),
     "positions 17-18 must be blank"),
    ("a capital letter", source(with_line(0, 0, "Phosphor")), line_of(0, 0), "not a character of the font"),
    ("an end-of-line byte inside a line", source(with_line(3, 5, "1;2")), line_of(3, 5), "not a character of the font"),
    ("an end-of-message byte inside a line", source(with_line(1, 2, "a+b")), line_of(1, 2), "not a character of the font"),
    ("a page of five lines", source([GOOD_PAGES[0][:5]] + GOOD_PAGES[1:]), line_of(0, 5), "page 1 has 5 lines, not 6"),
    ("a last page of seven lines", source(GOOD_PAGES[:3] + [GOOD_PAGES[3] + ["x"]]), line_of(3, 6),
     "page 4 has 7 lines, not 6"),
    ("three pages", source(GOOD_PAGES[:3]), line_of(2, 5), "the message has 3 pages, not 4"),
    ("five pages", source(GOOD_PAGES + [GOOD_PAGES[0]]), line_of(4, -1), "the message has 4 pages, not more"),
    ("pages out of order", source(GOOD_PAGES, ["== page 1 ==", "== page 3 ==", "== page 2 ==", "== page 4 =="]),
     line_of(1, -1), "expected the page header '== page 2 =='"),
    ("text before the first page", "stray\n" + source(GOOD_PAGES), 1, "before the first page header"),
]


def run(embed, text, directory):
    src = os.path.join(directory, "scroll_text.txt")
    out = os.path.join(directory, "scroll_text.cpp")
    with open(src, "w", encoding="ascii") as f:
        f.write(text)
    result = subprocess.run([sys.executable, embed, "scroll-text", src, out], capture_output=True, text=True)
    return src, out, result


def check_good(embed, directory, failures):
    src, out, result = run(embed, source(GOOD_PAGES), directory)
    if result.returncode != 0:
        failures.append("a good source fails: %s" % result.stderr.strip())
        return
    with open(out, encoding="ascii") as f:
        body = f.read().split("{{", 1)[1]
    data = [int(v) for v in re.findall(r"\b\d+\b", body)]
    expected_ends = {120: 0xDB, 241: 0xDB, 362: 0xDB, 483: ord("+")}
    if len(data) != 484:
        failures.append("a good source gives %d bytes, not 484" % len(data))
        return
    for offset, value in expected_ends.items():
        if data[offset] != value:
            failures.append("byte %d is %d, not %d" % (offset, data[offset], value))
    # Centred in positions 0-16: 14 characters get one space before them.
    first = bytes(data[0:20]).decode("ascii")
    if first != " from the board    ;":
        failures.append("line 1 of page 1 reads %r" % first)
    last = bytes(data[363 + 100 : 363 + 120]).decode("ascii")
    if last != "    1/2/1994       ;":
        failures.append("line 6 of page 4 reads %r" % last)


def main(argv):
    embed = argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as directory:
        check_good(embed, directory, failures)
        for name, text, line, reason in CASES:
            src, out, result = run(embed, text, directory)
            wanted = "%s:%d: " % (src, line)
            if result.returncode != 1:
                failures.append("%s: exit code %d, not 1" % (name, result.returncode))
            elif wanted not in result.stderr or reason not in result.stderr:
                failures.append("%s: expected %r and %r in %r" % (name, wanted, reason, result.stderr.strip()))
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
