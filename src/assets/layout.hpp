// Where everything the intro shows lies, each number once: the buffers the
// passes write, the picture's regions (the logo and the font strip), the
// band the waves leave and the frame repeats, the text window, and the
// message with its control bytes. The passes, the rules, phosphor-embed,
// the host programs and the web pages all take their numbers from here.
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.hpp"

namespace assets {

// ---- The buffers ----------------------------------------------------------
// Every buffer of the intro has the rows of mode 13h's screen (platform.hpp):
// the pixel below another is one row, 320 bytes, on.
inline constexpr int row_bytes = platform::screen_width;

// ---- The picture ------------------------------------------------------------
// The logo on its background, and beneath it the two strips of glyphs the
// text window types with.
inline constexpr int picture_width = row_bytes;
inline constexpr int picture_height = 100;
inline constexpr int picture_bytes = picture_width * picture_height;

// Rows 0-63 are the only ones whose pixels reach the screen through the
// background passes: the band's last row (59) takes its pixels from up to
// three rows lower through the column wave, and the row wave's shift of up
// to 31 pixels runs row 62 on into row 63 (background/waves.hpp checks the
// number against the waves' amplitudes). An advert draws its logo there.
inline constexpr int shown_picture_rows = 64;

// The built-in advert's logo area and the bounds of its lettering.
inline constexpr int logo_rows = 76;                 // rows 0-75
inline constexpr std::uint8_t logo_background = 16;  // every logo-area pixel outside the lettering
// The lettering keeps inside rows 10-56, columns 8-316 of the logo area.
inline constexpr int lettering_top = 10;
inline constexpr int lettering_bottom = 56;
inline constexpr int lettering_left = 8;
inline constexpr int lettering_right = 316;

inline constexpr int font_strip_row = 78;  // rows 78-83
inline constexpr int font_strip_offset = font_strip_row * picture_width;
inline constexpr int glyph_cells = 40;  // in each strip
// The second strip, 40 more cells of the same geometry, in rows that never
// reach the screen either.
inline constexpr int second_strip_row = 86;  // rows 86-91
inline constexpr int second_strip_offset = second_strip_row * picture_width;
inline constexpr int font_strips = 2;
inline constexpr int font_cells = font_strips * glyph_cells;
inline constexpr int glyph_width = 8;  // ink in columns 0-6, column 7 spaces the characters
inline constexpr int glyph_ink_columns = glyph_width - 1;
inline constexpr int glyph_height = 6;
inline constexpr std::uint8_t glyph_ink = 0x80;
// The characters of the strip's cells, left to right.
inline constexpr char font_order[] = "abcdefghijklmnopqrstuvwxyz0123456789!-/.";
static_assert(sizeof font_order - 1 == glyph_cells);
// Glyphs whose ink starts in the strip's top row; all others start one lower.
inline constexpr char tall_glyphs[] = "adefjkoprtuy!/";

// ---- The mosaic, the waves and the band ------------------------------------------
// The mosaic zooms the whole picture; the waves move its first 75 rows.
inline constexpr int mosaic_rows = picture_height;
inline constexpr int wave_rows = 75;
// The frame is the waved rows' band of 50 rows four times over; the band
// starts 15 pixels before (x 0, y 10).
inline constexpr int band_top = 10;
inline constexpr int band_lead = 15;
inline constexpr int band_rows = 50;
inline constexpr int bands = platform::screen_height / band_rows;
static_assert(bands * band_rows == platform::screen_height);

// ---- The palette ---------------------------------------------------------------
// The window's layer values are multiples of 32 added to the background's
// indices, each picking a range of 32 entries, so the background's colours
// are entries 0-31 and every index that reaches the screen is below 32.
inline constexpr int palette_range_entries = 32;

// ---- The text window --------------------------------------------------------
// 140 x 81 pixels, laid over the frame at x 20, y 20.
inline constexpr int window_x = 20;
inline constexpr int window_y = 20;
inline constexpr int window_width = 140;
inline constexpr int window_height = 81;

// Its table in a version-2 advert: the tint's target red, green and blue
// (DAC levels), then how far each component goes to it in 64ths, then
// reserved bytes.
inline constexpr int window_table_bytes = 16;
inline constexpr int tint_target_offset = 0;
inline constexpr int tint_amount_offset = 3;
inline constexpr int window_reserved_offset = 6;
inline constexpr int tint_whole = 64;  // an amount of 64 takes a component all the way

// ---- The message ---------------------------------------------------------------
// Pages of lines of 20 bytes, 19 character positions and ';', each page
// followed by DBh, the last one by '+' instead. The built-in advert's (and
// every version-1 block's) is four pages of six lines; a version-2 block's
// field holds 1 to 16 pages of 1 to 6 lines, then 0 bytes to its end.
inline constexpr int page_lines = 6;        // at most, and the built-in message's
inline constexpr int line_positions = 19;   // then ';'
inline constexpr int shown_positions = 17;  // positions 17 and 18 lie outside the window
inline constexpr int line_bytes = line_positions + 1;
inline constexpr int page_bytes = page_lines * line_bytes + 1;        // a page of six lines
inline constexpr int message_pages = 4;                               // the built-in message
inline constexpr int scroll_text_bytes = message_pages * page_bytes;  // 484, a version-1 message
inline constexpr int most_pages = 16;
inline constexpr int message_field_bytes = most_pages * page_bytes;  // 1936, a version-2 message field
// The bytes of a page of `lines` lines.
constexpr int page_bytes_of(int lines) { return lines * line_bytes + 1; }

// Its control bytes.
inline constexpr std::uint8_t end_of_line = ';';
inline constexpr std::uint8_t end_of_page = 0xDB;
inline constexpr std::uint8_t end_of_message = '+';
inline constexpr std::uint8_t blank = ' ';

// The stored bytes of the characters: the first strip's are their ASCII
// codes (font_order), the second strip's cell k is byte 80h + k, so that
// none is ever a control byte (assets/glyph_table.hpp).
inline constexpr std::uint8_t second_strip_first_byte = 0x80;
static_assert(second_strip_first_byte + glyph_cells <= end_of_page);

// The characters of the second strip's cells, left to right, as Unicode
// code points: the text form of a message writes them in UTF-8, and the
// maker's font (src/assets/font_extra.txt) draws them in this order. The
// signs a board's address needs first (telnet host:port, e-mail, FidoNet
// zone:net/node), then the accented letters of western European boards.
inline constexpr char32_t second_strip_characters[] = {
    U':',      U';',      U',',      U'\'',     U'"',      U'?',      U'(',      U')',
    U'[',      U']',      U'<',      U'>',      U'@',      U'#',      U'&',      U'*',
    U'+',      U'=',      U'_',      U'%',      U'$',      U'\u20AC', U'\u00E9', U'\u00E8',
    U'\u00EA', U'\u00E0', U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00FB', U'\u00E4',
    U'\u00F6', U'\u00FC', U'\u00DF', U'\u00F1', U'\u00E7', U'\u00E5', U'\u00F8', U'\u00E6'};
static_assert(sizeof second_strip_characters / sizeof second_strip_characters[0] == glyph_cells);

}  // namespace assets
