// The translucent text window: its box in a layer of its own, the tinted
// palette ranges that make the layer show through, and the typewriter.
//
// The layer is added to the background's colour indices (1-21) by the
// overlay, so every layer value is a multiple of 32 and picks a palette
// range: 20h the tinted interior, 40h the white border, and bit 7 the ink
// on top of either.
#pragma once

#include <cstdint>

#include "assets/advert.hpp"
#include "assets/layout.hpp"
#include "assets/palette.hpp"
#include "assets/tint.hpp"
#include "platform/platform.hpp"

namespace text_window {

// The layer has the rows of an image buffer; only the first 200 are used.
inline constexpr int layer_width = assets::row_bytes;
inline constexpr int layer_used_bytes = platform::screen_bytes;

// The box is the window: it lies in rows 0-80, columns 0-139 of the layer,
// which the overlay adds at the window's place.
inline constexpr int box_width = assets::window_width;
inline constexpr int box_height = assets::window_height;
inline constexpr std::uint8_t interior_value = 0x20;
inline constexpr std::uint8_t border_value = 0x40;
inline constexpr std::uint8_t ink_bit = 0x80;

// Palette ranges the layer values select, in entries.
inline constexpr int range_entries = assets::palette_range_entries;
inline constexpr int tinted_first = 32;       // background + 20h
inline constexpr int border_first = 64;       // background + 40h
inline constexpr int ink_first = 128;         // every entry with the ink bit
inline constexpr int fading_ink_first = 160;  // ink over the interior
inline constexpr std::uint8_t full_intensity = 63;

// The cursor moves as one offset: 8 a byte, and a line's 20 bytes plus the
// extra step at its ';' make exactly ten rows. It starts one cell before
// (x 2, y 10), so that the first byte lands there.
inline constexpr std::uint16_t cell_step = 8;
inline constexpr std::uint16_t line_feed_step = 3040;
inline constexpr std::uint16_t page_start_cursor = 3194;
inline constexpr std::uint16_t fade_frames = 63;
// Rows 0-140 hold every cell a page can ink; clearing their ink bits leaves
// the box as it was built.
inline constexpr int inked_bytes = 45120;

struct Typewriter {
    std::uint16_t text_cursor;     // layer offset of the cell typed last
    std::uint16_t text_index;      // next byte of the message
    std::uint16_t fade_countdown;  // fade frames still to run
    std::uint16_t typing_enabled;  // 1 while typing, 0 while fading
};

inline constexpr Typewriter initial_typewriter{page_start_cursor, 0, fade_frames, 1};

// What glyph_offset gives for a byte that draws nothing.
inline constexpr std::int16_t no_glyph = -1;

// Clears the first 64,000 bytes of the layer and draws the window's box.
void build_text_box(std::uint8_t* text_layer);

// Fills the tinted, border and ink ranges of the palette from entries 0-31,
// the tinted range under `tint` (assets/tint.hpp).
void derive_palette(assets::Palette& palette, const assets::Tint& tint);

// Sends the palette, then fades the finished page one step or types the
// next byte of the advert's message in the glyphs of its picture.
void update_text_window(Typewriter& typewriter, assets::Palette& palette, const assets::Tables& advert,
                        std::uint8_t* text_layer);

// One step of the page fade: the ink entries move toward the tint; after the
// last step they are white again, the ink is erased and typing resumes.
void fade_step(Typewriter& typewriter, assets::Palette& palette, std::uint8_t* text_layer);

// Types message[text_index] at the next cell with the glyph from the font
// strips of `picture`; update_text_window passes the advert's tables.
void type_next_byte(Typewriter& typewriter, std::uint8_t* text_layer, const std::uint8_t* message,
                    const std::uint8_t* picture);

// Where the byte's cell lies in the picture (assets::glyph_table), or
// no_glyph. A control byte moves the cursor or ends the page instead.
std::int16_t glyph_offset(Typewriter& typewriter, std::uint8_t byte);

}  // namespace text_window
