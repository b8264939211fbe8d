// The rules every advert's tables keep, whoever made them: the built-in
// sources at build time, the advert maker, a block read from a file. Each
// check stops at the first broken rule and says where and which, in plain
// words, without allocating (the same code runs in the browser).
#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/layout.hpp"
#include "platform/platform.hpp"

namespace assets {

// Where a rule was broken and which. Exactly one kind of place is set:
// line and column (from 1) of a message text; x and y of a picture pixel;
// or a palette entry. The rule is a sentence without the place, e.g.
// "'Q' is not a character of the font (the font has no capitals)" or
// "index 0 inside the logo area".
struct Diagnostic {
    std::size_t line = 0, column = 0;  // of a text, which may be any size
    int x = -1, y = -1;
    int palette_entry = -1;
    char rule[160] = {};
};

// Writes "FILE:LINE:COLUMN: RULE", "FILE: pixel (X, Y): RULE",
// "FILE: palette entry N: RULE" or "FILE: RULE", cut to fit and always
// terminated; returns the length written. Without a file name (null or
// empty) the place or the rule comes first: "LINE:COLUMN: RULE".
std::size_t format_diagnostic(const char* file, const Diagnostic& diagnostic, char* out, std::size_t size);

// The 32,000-byte picture: the logo area, the empty rows and the font
// strip with its glyph geometry.
bool check_picture(const std::uint8_t* picture, Diagnostic& diagnostic);
// Every broken rule of the picture, in the order check_picture meets them:
// one a pixel, and one a glyph for its geometry. The first `room` go into
// `faults`; returns how many there are in all.
int picture_faults(const std::uint8_t* picture, Diagnostic* faults, int room);
// The 768-byte stored palette.
bool check_palette(const std::uint8_t* palette, Diagnostic& diagnostic);
// The 484-byte message as the typewriter reads it: layout, control bytes,
// characters and the roles of the four pages. The place is the line of the
// message counted through the pages (page 1 is lines 1-6, page 4 lines
// 19-24) and the column of its 20 bytes; a page's end byte is column 21 of
// its last line.
bool check_scroll_text(const std::uint8_t* scroll_text, Diagnostic& diagnostic);

// The board's name, as the message's first page types it on its second line:
// `length` bytes from `text`, without the spaces around it.
struct BoardName {
    const std::uint8_t* text;
    int length;
};
BoardName board_name(const std::uint8_t* scroll_text);

// A message in its text form (comments, page headers, centred or indented
// lines) turned into the 484 bytes; false with the first fault's line and
// column otherwise, and then `out` is left unspecified. The text is ASCII
// (UTF-8 without anything beyond ASCII), with or without a byte-order mark,
// its lines ended by LF, CR LF or CR alone; text in UTF-16 is refused as
// such.
bool parse_message(const char* text, std::size_t size, std::uint8_t (&out)[scroll_text_bytes],
                   Diagnostic& diagnostic);

// One line of the text form, without its line break, placed as
// parse_message places each: its line_positions positions, centred in the
// shown ones unless written indented or after the bar '|'. The place of a
// fault is column and line 1.
bool place_message_line(const char* text, std::size_t length, std::uint8_t (&positions)[line_positions],
                        Diagnostic& diagnostic);

// The text form of a message that keeps the rules (check_scroll_text): the
// four page headers and one line for each line of the message, centred
// where centring puts it in its place, else indented or after the bar '|'
// that places it from position 0; no comments. parse_message reads it back
// to the same 484 bytes. Writes at most `size` bytes, always terminated,
// and returns the length of the whole text, which never exceeds
// message_text_max_bytes - 1.
// (Each page header and its line feed, each line's bar, positions and line
// feed, and the terminating zero.)
inline constexpr std::size_t message_text_max_bytes =
    message_pages * sizeof "== page N ==" + message_pages * page_lines * (1 + line_positions + 1) + 1;
std::size_t format_message(const std::uint8_t* scroll_text, char* out, std::size_t size);

// The text form of a message as an editor holds it, line by line: `lines`
// holds the lines of the four pages in turn, each ended by a line feed
// (`length` bytes), and the page headers go before each page's first line.
// Writes at most `size` bytes, always terminated, and returns the length of
// the whole text. In the text form, line `line` of page `page` (both from 0)
// is text line message_text_line(page, line).
std::size_t message_text_of_lines(const char* lines, std::size_t length, char* out, std::size_t size);
constexpr int message_text_line(int page, int line) { return page * (page_lines + 1) + line + 2; }

}  // namespace assets
