#include "text_window/text_window.hpp"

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

void derive_palette(assets::Palette& palette) {
    std::uint8_t* rgb = palette.rgb;
    // Red goes halfway to full, so the window reads as red glass over the
    // logo; green and blue stay, and the background remains recognisable.
    for (int i = 0; i < range_entries; ++i) {
        const std::uint8_t* source = rgb + 3 * i;
        std::uint8_t* tinted = rgb + 3 * (tinted_first + i);
        tinted[0] = static_cast<std::uint8_t>((source[0] + full_intensity) >> 1);
        tinted[1] = source[1];
        tinted[2] = source[2];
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

namespace {

// The font strip's cells in the order of assets::font_order: the letters
// a-z, the digits 0-9, then the punctuation, one cell each.
constexpr int cell_of(char c) {
    for (int cell = 0; cell < assets::glyph_cells; ++cell)
        if (assets::font_order[cell] == c) return cell;
    return -1;
}
constexpr bool cells_in_a_row(char first, char last) {
    for (char c = first; c <= last; ++c)
        if (cell_of(c) != cell_of(first) + (c - first)) return false;
    return true;
}
constexpr int first_letter = cell_of('a');
constexpr int first_digit = cell_of('0');
constexpr int first_mark = first_digit + 10;
static_assert(first_letter == 0 && cells_in_a_row('a', 'z') && first_digit == 26 && cells_in_a_row('0', '9'),
              "the font strip holds a-z, then 0-9, then four marks");
static_assert(first_mark + 4 == assets::glyph_cells, "the font strip holds a-z, then 0-9, then four marks");

constexpr std::int16_t column_of(int cell) { return static_cast<std::int16_t>(assets::glyph_width * cell); }

}  // namespace

std::int16_t glyph_column(Typewriter& typewriter, std::uint8_t byte) {
    if (byte >= 'a' && byte <= 'z') return static_cast<std::int16_t>(assets::glyph_width * (first_letter + byte - 'a'));
    if (byte >= '0' && byte <= '9') return static_cast<std::int16_t>(assets::glyph_width * (first_digit + byte - '0'));
    switch (byte) {
    case assets::font_order[first_mark]: return column_of(first_mark);
    case assets::font_order[first_mark + 1]: return column_of(first_mark + 1);
    case assets::font_order[first_mark + 2]: return column_of(first_mark + 2);
    case assets::font_order[first_mark + 3]: return column_of(first_mark + 3);
    case assets::end_of_line:
        typewriter.text_cursor = static_cast<std::uint16_t>(typewriter.text_cursor + line_feed_step);
        return no_glyph;
    case assets::end_of_message:
        typewriter.text_index = 0;
        [[fallthrough]];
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

    const std::int16_t x = glyph_column(typewriter, byte);
    if (x == no_glyph) return;
    // The strip holds only paper 0 and ink 80h, so ORing the whole cell sets
    // the ink bit where the glyph has ink and leaves the box values alone.
    const std::uint8_t* glyph = picture + assets::font_strip_offset + x;
    std::uint8_t* cell = text_layer + typewriter.text_cursor;
    for (int dy = 0; dy < assets::glyph_height; ++dy) {
        for (int dx = 0; dx < assets::glyph_width; ++dx) {
            cell[layer_width * dy + dx] = static_cast<std::uint8_t>(cell[layer_width * dy + dx] | glyph[assets::picture_width * dy + dx]);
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
