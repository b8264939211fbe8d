// The translucent text window: its box in a layer of its own, the tinted
// palette ranges that make the layer show through, and the typewriter.
#pragma once

#include <cstdint>

#include "assets/palette.hpp"

namespace text_window {

struct Typewriter {
    std::uint16_t text_cursor;     // layer offset of the cell typed last
    std::uint16_t text_index;      // next byte of the message
    std::uint16_t fade_countdown;  // fade frames still to run
    std::uint16_t typing_enabled;  // 1 while typing, 0 while fading
};

inline constexpr Typewriter initial_typewriter{3194, 0, 63, 1};

// Clears the first 64,000 bytes of the layer and draws the window's box.
void build_text_box(std::uint8_t* text_layer);

// Fills the tinted, border and ink ranges of the palette from entries 0-31.
void derive_palette(assets::Palette& palette);

// Sends the palette, then fades the finished page one step or types one byte.
void update_text_window(Typewriter& typewriter, assets::Palette& palette, std::uint8_t* text_layer);

}  // namespace text_window
