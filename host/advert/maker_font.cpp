/*
 * Copies the ready-made rows of maker_font_rows into a picture of one byte per pixel, a strip at a
 * time. A caller can draw all the strips, or have the second one drawn only if it is still blank.
 */
#include "host/advert/maker_font.hpp"

#include <cstring>

namespace advert {

namespace {

constexpr int strip_rows[assets::font_strips] = {assets::font_strip_row, assets::second_strip_row};

// Each row is copied at the picture's full width, so whatever those rows held before is replaced.
void draw_strip(std::uint8_t* picture, int strip) {
    for (int dy = 0; dy < assets::glyph_height; ++dy)
        std::memcpy(picture + (strip_rows[strip] + dy) * assets::picture_width, maker_font_rows[strip][dy],
                    assets::picture_width);
}

}  // namespace

void draw_maker_font(std::uint8_t* picture) {
    for (int strip = 0; strip < assets::font_strips; ++strip) draw_strip(picture, strip);
}

bool second_strip_empty(const std::uint8_t* picture) {
    const std::uint8_t* strip = picture + assets::second_strip_offset;
    for (int k = 0; k < assets::glyph_height * assets::picture_width; ++k)
        if (strip[k] != 0) return false;
    return true;
}

// One nonzero byte is enough to keep the strip as it is; true means the picture was changed.
bool fill_empty_second_strip(std::uint8_t* picture) {
    if (!second_strip_empty(picture)) return false;
    draw_strip(picture, 1);
    return true;
}

}  // namespace advert
