#include "text_window/text_window.hpp"

#include "assets/glyph_table.hpp"
#include "assets/layout.hpp"
#include "platform/platform.hpp"

namespace text_window {

void build_text_box(std::uint8_t* text_layer) {
    __builtin_memset(text_layer, 0, layer_used_bytes);
    for (int y = 0; y < box_height; ++y) {
        std::uint8_t* row = text_layer + layer_width * y;
        const bool edge_row = y == 0 || y == box_height - 1;
        __builtin_memset(row, edge_row ? border_value : interior_value, box_width);
        row[0] = border_value;
        row[box_width - 1] = border_value;
    }
}

void derive_palette(assets::Palette& palette, const assets::Tint& tint) {
    std::uint8_t* rgb = palette.rgb;
    // Each component goes part of the way to the tint's, so the window reads
    // as tinted glass over the logo and the background stays recognisable
    // (the built-in red: red halfway to full, green and blue as they are).
    for (int i = 0; i < range_entries; ++i) {
        const std::uint8_t* source = rgb + 3 * i;
        std::uint8_t* tinted = rgb + 3 * (tinted_first + i);
        for (int c = 0; c < 3; ++c) tinted[c] = assets::tinted(source[c], c, tint);
    }
    __builtin_memset(rgb + 3 * border_first, full_intensity, 3 * range_entries);
    __builtin_memset(rgb + 3 * ink_first, full_intensity, 3 * (platform::dac_entries - ink_first));
}

void fade_step(Typewriter& typewriter, assets::Palette& palette, std::uint8_t* text_layer) {
    std::uint8_t* ink = palette.rgb + 3 * fading_ink_first;
    const std::uint8_t* tint = palette.rgb + 3 * tinted_first;
    // The ink starts white and every target is at most 63, so moving down
    // one step a frame reaches each target and then holds it.
    for (int c = 0; c < 3 * range_entries; ++c) {
        if (ink[c] != tint[c]) ink[c] = static_cast<std::uint8_t>(ink[c] - 1);
    }
    typewriter.fade_countdown = static_cast<std::uint16_t>(typewriter.fade_countdown - 1);
    if (typewriter.fade_countdown != 0) return;

    __builtin_memset(ink, full_intensity, 3 * range_entries);
    typewriter.typing_enabled = 1;
    typewriter.fade_countdown = fade_frames;
    // Four bytes at a time: the ink bit of each byte of a word at once.
    constexpr std::uint32_t ink_bits = 0x01010101u * ink_bit;
    static_assert(inked_bytes % 4 == 0, "the inked rows are whole words");
    for (int i = 0; i < inked_bytes; i += 4) {
        std::uint32_t word;
        __builtin_memcpy(&word, text_layer + i, 4);
        word &= ~ink_bits;
        __builtin_memcpy(text_layer + i, &word, 4);
    }
}

std::int16_t glyph_offset(Typewriter& typewriter, std::uint8_t byte) {
    const std::uint8_t cell = assets::glyph_table.cell[byte];
    if (cell != assets::no_cell) return static_cast<std::int16_t>(assets::cell_offset(cell));
    switch (byte) {
        case assets::end_of_line:
            typewriter.text_cursor = static_cast<std::uint16_t>(typewriter.text_cursor + line_feed_step);
            return no_glyph;
        case assets::end_of_message: typewriter.text_index = 0; [[fallthrough]];
        case assets::end_of_page:
            typewriter.text_cursor = page_start_cursor;
            typewriter.typing_enabled = 0;
            return no_glyph;
        default: return no_glyph;
    }
}

void type_next_byte(Typewriter& typewriter, std::uint8_t* text_layer, const std::uint8_t* message,
                    const std::uint8_t* picture) {
    const std::uint8_t byte = message[typewriter.text_index];
    typewriter.text_index = static_cast<std::uint16_t>(typewriter.text_index + 1);
    typewriter.text_cursor = static_cast<std::uint16_t>(typewriter.text_cursor + cell_step);
    if (byte == assets::blank) return;

    const std::int16_t at = glyph_offset(typewriter, byte);
    if (at == no_glyph) return;
    // The strips hold only paper 0 and ink 80h, so ORing the whole cell sets
    // the ink bit where the glyph has ink and leaves the box values alone.
    const std::uint8_t* glyph = picture + at;
    std::uint8_t* cell = text_layer + typewriter.text_cursor;
    for (int dy = 0; dy < assets::glyph_height; ++dy) {
        for (int dx = 0; dx < assets::glyph_width; ++dx) {
            cell[layer_width * dy + dx] = static_cast<std::uint8_t>(cell[layer_width * dy + dx] |
                                                                    glyph[assets::picture_width * dy + dx]);
        }
    }
}

void update_text_window(Typewriter& typewriter, assets::Palette& palette, const assets::Tables& advert,
                        std::uint8_t* text_layer) {
    // The palette goes out before anything changes, so a page's first fade
    // frame still shows white ink and the fade's last step is never shown.
    platform::load_palette(palette.rgb);
    if (typewriter.typing_enabled == 0) fade_step(typewriter, palette, text_layer);
    if (typewriter.typing_enabled == 0) return;
    type_next_byte(typewriter, text_layer, advert.scroll_text, advert.picture);
}

}  // namespace text_window
