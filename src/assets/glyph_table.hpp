// The one table from a stored byte of the message to the cell of the font
// that draws it, both strips: every platform's typewriter and the rules take
// the cell from here. Cells 0-39 are the first strip's (font_order), cells
// 40-79 the second strip's.
#pragma once

#include <cstdint>

#include "assets/layout.hpp"

namespace assets {

// The cell of a byte that draws nothing: the space, the control bytes and
// every byte that is no character.
inline constexpr std::uint8_t no_cell = 0xFF;

struct GlyphTable {
    std::uint8_t cell[256];
};

constexpr GlyphTable make_glyph_table() {
    GlyphTable table{};
    for (int byte = 0; byte < 256; ++byte) table.cell[byte] = no_cell;
    for (int cell = 0; cell < glyph_cells; ++cell) {
        table.cell[std::uint8_t(font_order[cell])] = std::uint8_t(cell);
        table.cell[second_strip_first_byte + cell] = std::uint8_t(glyph_cells + cell);
    }
    return table;
}

inline constexpr GlyphTable glyph_table = make_glyph_table();
static_assert(glyph_table.cell[blank] == no_cell && glyph_table.cell[end_of_line] == no_cell &&
                  glyph_table.cell[end_of_page] == no_cell && glyph_table.cell[end_of_message] == no_cell,
              "no control byte and not the space has a glyph");

// Where a cell's top left pixel lies in the picture.
constexpr int cell_offset(int cell) {
    return cell < glyph_cells ? font_strip_offset + glyph_width * cell
                              : second_strip_offset + glyph_width * (cell - glyph_cells);
}

// The stored byte of a cell.
constexpr std::uint8_t byte_of_cell(int cell) {
    return cell < glyph_cells ? std::uint8_t(font_order[cell])
                              : std::uint8_t(second_strip_first_byte + cell - glyph_cells);
}

// The character a stored byte types, as a Unicode code point (the first
// strip's are ASCII), or 0 for a byte that types nothing.
constexpr char32_t character_of_byte(std::uint8_t byte) {
    const std::uint8_t cell = glyph_table.cell[byte];
    if (cell == no_cell) return 0;
    return cell < glyph_cells ? char32_t(byte) : second_strip_characters[cell - glyph_cells];
}

// The stored byte of a character of either strip, or -1 if neither has it.
// The space is the blank position.
constexpr int byte_of_character(char32_t character) {
    if (character == U' ') return blank;
    for (int cell = 0; cell < font_cells; ++cell) {
        const char32_t own = cell < glyph_cells ? char32_t(std::uint8_t(font_order[cell]))
                                                : second_strip_characters[cell - glyph_cells];
        if (own == character) return byte_of_cell(cell);
    }
    return -1;
}
static_assert(byte_of_character(U';') == second_strip_first_byte + 1 &&
                  byte_of_character(U'+') != end_of_message,
              "';' and '+' typed as characters are never the control bytes");

}  // namespace assets
