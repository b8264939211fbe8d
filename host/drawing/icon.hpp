// An advert's icon, drawn from its logo, in a square with rounded corners:
// the built-in logo's first letter on its background (the desktop icon and
// the player's window icon), or for a made advert the start of its logo, in
// its own colours (the favicon of a page phosphor-make makes), whatever
// kind of picture the logo is.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/advert.hpp"

namespace drawing {

inline constexpr int icon_min_size = 8;
inline constexpr int icon_max_size = 1024;
// The web page's icons (index.html's favicon.png and icon-192.png, which
// scripts/web-images.sh draws for the built page).
inline constexpr int favicon_size = 32;
inline constexpr int page_icon_size = 192;

// The part of the logo area the icon shows, in picture pixels. Mode 13h's
// pixels are 1.2 times taller than wide on a 4:3 screen, so 48 columns by 40
// rows look square. The region holds the first letter whole, and the edge of
// the second, which render_icon leaves out. It follows the lettering: its
// left edge lies icon_margin_x columns before the logo's leftmost lettering
// pixel, its top icon_margin_y rows above the highest, within the logo area
// (for the built-in logo, columns 4-51 and rows 6-45).
inline constexpr int icon_crop_width = 48;
inline constexpr int icon_crop_height = 40;
inline constexpr int icon_margin_x = 5;
inline constexpr int icon_margin_y = 4;

struct IconCrop {
    int x = 0, y = 0;  // the top left corner, in picture pixels
};
// A logo without lettering shows its top left corner.
IconCrop icon_crop(const std::uint8_t* picture);

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // rows top first, red, green, blue, alpha
};

// The crop's palette indices with every shape that reaches outside it (a
// group of touching lettering pixels, corners included) painted over with
// the logo's background, so that only whole letters show.
std::vector<std::uint8_t> whole_shapes_in_crop(const std::uint8_t* picture);

// The icon of an advert's logo and palette at size x size pixels
// (the built-in kind for a version-1 advert, a made one's for version 2)
// (icon_min_size to icon_max_size): each pixel the area-weighted mean of the
// crop's colours it covers, so it stays sharp when enlarged and keeps the
// letter's weight when shrunk; opaque inside the rounded square, transparent
// outside it, blended along its edge.
RgbaImage render_icon(int size,
                      const assets::Tables& advert = assets::tables_of_block(assets::builtin_block));

}  // namespace drawing
