// The built-in picture: the logo on its background, and beneath it the strip
// of glyphs the text window types with.
#pragma once

#include <array>
#include <cstdint>

namespace assets {

inline constexpr int picture_width = 320;
inline constexpr int picture_height = 100;
inline constexpr int picture_bytes = picture_width * picture_height;

inline constexpr int logo_rows = 76;                 // rows 0-75
inline constexpr std::uint8_t logo_background = 16;  // every logo-area pixel outside the lettering

inline constexpr int font_strip_row = 78;  // rows 78-83
inline constexpr int font_strip_offset = font_strip_row * picture_width;
inline constexpr int glyph_cells = 40;
inline constexpr int glyph_width = 8;  // ink in columns 0-6, column 7 spaces the characters
inline constexpr int glyph_height = 6;
inline constexpr std::uint8_t glyph_ink = 0x80;
// The characters of the strip's cells, left to right.
inline constexpr char font_order[] = "abcdefghijklmnopqrstuvwxyz0123456789!-/.";
static_assert(sizeof font_order - 1 == glyph_cells);
// Glyphs whose ink starts in the strip's top row; all others start one lower.
inline constexpr char tall_glyphs[] = "adefjkoprtuy!/";

}  // namespace assets
