// The desktop icon, drawn from the built-in logo: its first letter on the
// logo's background, in a square with rounded corners.
#pragma once

#include <cstdint>
#include <vector>

namespace drawing {

inline constexpr int icon_min_size = 8;
inline constexpr int icon_max_size = 1024;

// The part of the logo area the icon shows, in picture pixels. Mode 13h's
// pixels are 1.2 times taller than wide on a 4:3 screen, so 48 columns by 40
// rows look square. The region holds the first letter whole, and the edge of
// the second, which render_icon leaves out.
inline constexpr int icon_crop_x = 4;
inline constexpr int icon_crop_y = 6;
inline constexpr int icon_crop_width = 48;
inline constexpr int icon_crop_height = 40;

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // rows top first, red, green, blue, alpha
};

// The crop's palette indices with every shape that reaches outside it (a
// group of touching lettering pixels, corners included) painted over with
// the logo's background, so that only whole letters show.
std::vector<std::uint8_t> whole_shapes_in_crop();

// The icon at size x size pixels (icon_min_size to icon_max_size): each pixel the
// area-weighted mean of the crop's colours it covers, so it stays sharp when
// enlarged and keeps the letter's weight when shrunk; opaque inside the
// rounded square, transparent outside it, blended along its edge.
RgbaImage render_icon(int size);

}  // namespace drawing
