// An advert's template: the files a sysop changes in a paint program and an
// editor and gives back to phosphor-make, and the font strips read from a
// picture of two colours.
//   picture.png  the 320 x 100 picture: the logo's colours in rows 0-63, the
//                font strips white on black (read back by their colours)
//   logo.png     the logo alone (the colour of its top left pixel
//                transparent), its rows stretched back to square pixels
//   font.png     both font strips, 320 x 14, white on black
//   message.txt  the message in its text form
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/advert.hpp"
#include "assets/rules.hpp"
#include "host/logo/image.hpp"

namespace png {

struct TemplateFile {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

// picture.png alone.
std::vector<std::uint8_t> template_picture_png(const assets::Tables& advert);

// picture.png, logo.png, font.png and message.txt, in that order.
std::vector<TemplateFile> template_of(const assets::Tables& advert);

// The font file's sizes: the first strip alone, or both with the two rows
// between them that the picture has too.
inline constexpr int font_width = assets::picture_width;
inline constexpr int first_strip_only = assets::glyph_height;
inline constexpr int both_strips = assets::second_strip_row + assets::glyph_height - assets::font_strip_row;

// The strips of a font file of two colours (the paper the colour of most
// pixels, the letters the other; a transparent pixel counted as black) into the picture's strip rows: the
// first only for a file 6 rows high, both for one 14 high. Faults name the
// file's pixel and the cell it lies in.
bool read_font(const logo::Image& font, std::uint8_t* picture, assets::Faults& faults);

}  // namespace png
