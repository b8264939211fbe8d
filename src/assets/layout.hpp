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
// The logo on its background, and beneath it the strip of glyphs the text
// window types with.
inline constexpr int picture_width = row_bytes;
inline constexpr int picture_height = 100;
inline constexpr int picture_bytes = picture_width * picture_height;

inline constexpr int logo_rows = 76;                 // rows 0-75
inline constexpr std::uint8_t logo_background = 16;  // every logo-area pixel outside the lettering
// The lettering keeps inside rows 10-56, columns 8-316 of the logo area.
inline constexpr int lettering_top = 10;
inline constexpr int lettering_bottom = 56;
inline constexpr int lettering_left = 8;
inline constexpr int lettering_right = 316;

inline constexpr int font_strip_row = 78;  // rows 78-83
inline constexpr int font_strip_offset = font_strip_row * picture_width;
inline constexpr int glyph_cells = 40;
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

// ---- The text window --------------------------------------------------------
// 140 x 81 pixels, laid over the frame at x 20, y 20.
inline constexpr int window_x = 20;
inline constexpr int window_y = 20;
inline constexpr int window_width = 140;
inline constexpr int window_height = 81;

// ---- The message ---------------------------------------------------------------
// Four pages of six lines of 20 bytes, 19 character positions and ';', each
// page followed by DBh, the last one by '+' instead.
inline constexpr int scroll_text_bytes = 484;
inline constexpr int message_pages = 4;
inline constexpr int page_lines = 6;
inline constexpr int line_positions = 19;   // then ';'
inline constexpr int shown_positions = 17;  // positions 17 and 18 lie outside the window
inline constexpr int line_bytes = line_positions + 1;
inline constexpr int page_bytes = page_lines * line_bytes + 1;
static_assert(message_pages * page_bytes == scroll_text_bytes);

// Its control bytes.
inline constexpr std::uint8_t end_of_line = ';';
inline constexpr std::uint8_t end_of_page = 0xDB;
inline constexpr std::uint8_t end_of_message = '+';
inline constexpr std::uint8_t blank = ' ';

}  // namespace assets
