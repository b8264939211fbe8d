// The rules an advert's tables keep, in two sets:
// - classic: every rule the built-in advert keeps, its artwork's included
//   (the logo's bounds and colours, the glyphs' shapes, the roles of the
//   message's four pages). phosphor-embed checks the built-in advert by
//   them, and a version-1 block read from a file keeps them.
// - custom: only what the intro needs to draw an advert right. Every made
//   advert (a version-2 block) keeps them.
// docs/advert.md gives each rule's reason. Every check lists every broken
// rule it finds, each with its place in the user's terms, without
// allocating (the same code runs in the browser).
#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/advert.hpp"
#include "assets/layout.hpp"
#include "platform/platform.hpp"

namespace assets {

// Where a rule was broken and which. At most one kind of place is set:
// line and column (from 1) of a text; page, line and column (from 1) of the
// message's bytes (column 20 is a line's ';', 21 the byte that ends the
// page after its last line; line 0 the page as a whole); x and y of a
// picture pixel; or a palette entry. The rule is a sentence without the
// place, e.g. "'Q' is not a character of the font (the font has no
// capitals)" or "index 0 inside the logo area".
struct Diagnostic {
    std::size_t line = 0, column = 0;  // of a text, which may be any size
    int page = 0;
    int x = -1, y = -1;
    int palette_entry = -1;
    char rule[256] = {};
};

// Every fault a check finds: the first `room` are kept in the caller's
// array, and all are counted, so that a list can end in "and N more".
class Faults {
   public:
    Faults(Diagnostic* kept, int room) : kept_(kept), room_(room < 0 ? 0 : room) {}
    // A cleared diagnostic for the next fault: a kept one while there is
    // room, else one that is only counted.
    Diagnostic& add() {
        if (count_ >= room_) {
            ++count_;
            return spare_;
        }
        kept_[count_] = Diagnostic{};
        return kept_[count_++];
    }
    int count() const { return count_; }
    int kept() const { return count_ < room_ ? count_ : room_; }
    const Diagnostic& operator[](int i) const { return kept_[i]; }
    Diagnostic& operator[](int i) { return kept_[i]; }

   private:
    Diagnostic* kept_;
    int room_;
    int count_ = 0;
    Diagnostic spare_;
};

// How many faults a program lists before it says how many more there are.
inline constexpr int faults_listed = 20;

// Writes "FILE:LINE:COLUMN: RULE", "FILE: page P, line L, column C: RULE",
// "FILE: pixel (X, Y): RULE", "FILE: palette entry N: RULE" or
// "FILE: RULE", cut to fit and always terminated; returns the length
// written. Without a file name (null or empty) the place or the rule comes
// first: "LINE:COLUMN: RULE".
std::size_t format_diagnostic(const char* file, const Diagnostic& diagnostic, char* out, std::size_t size);

// ---- Classic: the built-in advert's rules ------------------------------------

// The 32,000-byte picture: the logo area and its bounds, the empty rows and
// the font strip with its glyph geometry. One fault a pixel in reading
// order, then one a glyph of the wrong shape.
void classic_picture_faults(const std::uint8_t* picture, Faults& faults);
// The 768-byte stored palette: every component at most 31, entries 22-255
// black.
void classic_palette_faults(const std::uint8_t* palette, Faults& faults);
// The message as the built-in advert's: four pages of six lines of the first
// strip's characters, positions 17 and 18 blank, the roles of the pages;
// `bytes` of it, 0 after the first 484 (a version-2 field).
void classic_message_faults(const std::uint8_t* message, std::size_t bytes, Faults& faults);
// All three of the tables.
void classic_faults(const Tables& tables, Faults& faults);

// ---- Custom: what the intro needs ---------------------------------------------

// Rows 0-63, which reach the screen, hold only indices 0-31; both font
// strips hold only ink 80h and paper 0. Every other row is free.
void custom_picture_faults(const std::uint8_t* picture, Faults& faults);
// Entries 0-31 are DAC colours (0-63 each); entries 32-255 are derived at
// start-up and stored black.
void custom_palette_faults(const std::uint8_t* palette, Faults& faults);
// The window table: the tint's targets DAC levels, its amounts at most 64,
// the reserved bytes 0.
void window_faults(const std::uint8_t* window, Faults& faults);
// The message (`bytes` of it) as the typewriter walks it: 1 to 16 pages of
// 1 to 6 lines, each line 19 positions and ';', each page ended by DBh and
// the last by '+', then 0 bytes to the end; every position a space or a
// character whose cell in `picture` holds ink; positions 17 and 18 blank.
void custom_message_faults(const std::uint8_t* message, std::size_t bytes, const std::uint8_t* picture,
                           Faults& faults);
// All four of the tables (a version-1 advert's window is red_window).
void custom_faults(const Tables& tables, Faults& faults);

// The rules of the tables' version: classic for 1, custom for 2.
void advert_faults(const Tables& tables, Faults& faults);

// ---- The message's shape ------------------------------------------------------

// The pages of a message that keeps its shape (custom_message_faults), as
// the typewriter walks them: how many, the lines of each and where each
// starts in the message.
struct MessageShape {
    bool whole = false;  // every page ends as it should, and the field after the '+' is 0
    int pages = 0;
    int lines[most_pages] = {};
    int offset[most_pages] = {};
};
// Walks at most `bytes` bytes; a page that does not end as it should ends
// the walk there.
MessageShape message_shape(const std::uint8_t* message, std::size_t bytes);

// The board's name, as the message's first page types it on its second line
// (its first, if it has one line only): `length` bytes from `text`, without
// the spaces around it.
struct BoardName {
    const std::uint8_t* text;
    int length;
};
BoardName board_name(const std::uint8_t* message);

// ---- The message's text form ------------------------------------------------------

// Where each message line came from in the text: its line and the
// position at which the text's first column was placed.
struct MessageOrigins {
    std::size_t text_line[most_pages][page_lines] = {};
    int offset[most_pages][page_lines] = {};
};

// A message in its text form (comments, "== page N ==" headers for pages
// 1 to 16 in order, each followed by its 1 to 6 lines up to the next header
// or the end; centred or indented lines) turned into the bytes of a message
// field: its pages one after another, then 0 bytes. Every fault of the text
// goes into `faults` at its line and column; true when there is none, and
// then `origins` (if given) says where each line came from. `out` is left
// unspecified otherwise. The text is UTF-8, with or without a byte-order
// mark, its lines ended by LF, CR LF or CR alone; a column is a character.
// The first strip's characters are stored as their ASCII bytes, the second
// strip's (second_strip_characters) as 80h + their cell. Text in UTF-16 is
// refused as such, and a byte that is not UTF-8 where it stands (text saved
// as Latin-1, say) is named.
bool parse_message(const char* text, std::size_t size, std::uint8_t (&out)[message_field_bytes],
                   Faults& faults, MessageOrigins* origins = nullptr);

// A fault placed in the message's bytes (page, line, column) moved to the
// line and column of the text it was parsed from.
void place_in_text(const MessageOrigins& origins, Diagnostic& diagnostic);

// One line of the text form, without its line break, placed as
// parse_message places each: its line_positions positions, centred in the
// shown ones unless written indented or after the bar '|'. Its faults are
// placed at line 1 and their column.
bool place_message_line(const char* text, std::size_t length, std::uint8_t (&positions)[line_positions],
                        Faults& faults);

// The text form of a message that keeps its shape: a page header for each
// page and one line for each line of the message, centred where centring
// puts it in its place, else indented or after the bar '|' that places it
// from position 0 (as is a centred line that would read as a comment or a
// page header); no comments. Each character is written in UTF-8.
// parse_message reads it back to the same bytes. Writes at most `size`
// bytes, always terminated, and returns the length of the whole text, which
// never exceeds message_text_max_bytes - 1. (Each page header and its line
// feed, each line's bar, positions of up to 3 bytes of UTF-8 and line feed,
// and the terminating zero.)
inline constexpr int most_utf8_bytes = 3;  // the euro sign; every other character takes 1 or 2
inline constexpr std::size_t message_text_max_bytes =
    most_pages * sizeof "== page NN ==" +
    most_pages * page_lines * (1 + most_utf8_bytes * line_positions + 1) + 1;
std::size_t format_message(const std::uint8_t* message, std::size_t bytes, char* out, std::size_t size);

// The text form of a message as an editor of pages of lines holds it, line
// by line: `lines` holds the lines of the pages in turn, each ended by a
// line feed (`length` bytes), and a line of a lone form feed (page_break)
// between two pages; the page headers go before each page's first line.
// Writes at most `size` bytes, always terminated, and returns the length of
// the whole text. In the text form, page P's header (P from 0) is text line
// 1 + the lines of the pages before it + P, and its lines follow it.
inline constexpr char page_break = '\f';
std::size_t message_text_of_lines(const char* lines, std::size_t length, char* out, std::size_t size);

}  // namespace assets
