// Any picture a sysop has, made into the advert's logo: fitted into the
// rows of the picture that can reach the screen, and reduced to the
// colours the intro can hold there, at the DAC's full 6-bit range.
//
// The same for the command line and the maker page, to the byte: integer
// arithmetic throughout, and every choice between equals broken by a fixed
// rule, so that no order of a library's sort or hash can show through.
#pragma once

#include <array>
#include <cstdint>

#include "assets/layout.hpp"
#include "host/logo/image.hpp"

namespace logo {

// The logo's area: the picture's full width, and rows 0-63, the only rows
// that the row and column waves can bring to the screen.
inline constexpr int area_width = assets::picture_width;
inline constexpr int area_rows = assets::shown_picture_rows;
inline constexpr int area_pixels = area_width * area_rows;

// The indices a background pixel may have: the text window adds multiples
// of 32 to them, so each must stay below 32. Entry 0 is the background
// (the VGA border shows it too), the logo's own colours follow it.
inline constexpr int colour_count = assets::palette_range_entries;
inline constexpr std::uint8_t background_index = 0;

// A pixel less than an eighth opaque (alpha below 32) is background; any
// other is blended over the background colour in proportion to its alpha.
inline constexpr int transparent_below = 32;

enum class Dither {
    none,     // every pixel its nearest colour
    ordered,  // an 8 x 8 Bayer pattern: steady, good for animation and flat gradients
    diffuse,  // Floyd-Steinberg error diffusion, serpentine: the closest average
};

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Options {
    // Mode 13h pixels are 1.2 times taller than wide on a 4:3 screen: a
    // picture drawn for square pixels is squashed to 5/6 of its height to
    // keep its shape. Off for a picture drawn for mode 13h, pixel for pixel.
    bool squash = true;
    Dither dither = Dither::none;
    // What transparent pixels become and partly transparent ones are
    // blended over; black unless given.
    Rgb background;
    // Whether opaque pixels of the background colour (as the DAC shows it,
    // at 6 bits) are background too, for a logo drawn on a flat colour.
    bool key_background = false;
};

struct Fitted {
    std::array<std::uint8_t, area_pixels> indices{};      // rows 0-63, 320 a row
    std::array<std::uint8_t, 3 * colour_count> levels{};  // entries 0-31: red, green, blue, 0-63
    int used_colours = 0;  // entries 0 to used_colours - 1 hold colours; the rest are black
    int x = 0, y = 0, width = 0, height = 0;  // the logo's box within the area
    bool exact = false;                       // every colour of the picture kept as it was (at 6 bits)
};

// The picture fitted: scaled down if it is larger than the area (never up),
// centred, reduced to at most 32 colours. A picture without pixels leaves
// the area all background.
Fitted fit(const Image& image, const Options& options);

// Rows 0-63 of a 320 x 100 picture from the fitted logo; the rows below
// (the font strip among them) are left as they are.
void place(const Fitted& fitted, std::uint8_t* picture);

}  // namespace logo
