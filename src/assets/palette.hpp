// The colours the intro starts with, in the order the VGA DAC takes them.
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.hpp"

namespace assets {

// The program-wide colour table: red, green, blue of entries 0 to 255, each
// 0 to 63 because the VGA DAC holds 6 bits per channel.
struct Palette {
    std::uint8_t rgb[platform::dac_bytes];
};

struct Rgb {
    std::uint8_t red, green, blue;
};

// The logo's colours; every later entry is stored black.
inline constexpr std::array<Rgb, 22> logo_colours{{
    {0, 0, 0},     // paper of the font strip
    {24, 13, 9},   // edge pixels
    {22, 10, 7},   // edge pixels
    {19, 7, 5},    // edge pixels
    {20, 3, 11},   // edge pixels
    {17, 3, 9},    // lower lettering, signature
    {14, 2, 7},    // lower lettering, signature
    {10, 1, 5},    // lower lettering, signature
    {31, 20, 12},  // lettering, lightest, at the top
    {30, 14, 10},  // lettering
    {29, 8, 10},   // lettering
    {28, 7, 14},   // lettering
    {23, 5, 11},   // lettering
    {19, 3, 9},    // lettering, darkest of the ramp
    {7, 0, 12},    // edge pixels
    {2, 5, 11},    // edge pixels
    {0, 0, 8},     // background of the logo area
    {29, 12, 10},  // edge pixels
    {28, 11, 8},   // edge pixels
    {24, 7, 6},    // edge pixels
    {22, 6, 5},    // edge pixels
    {29, 16, 11},  // edge pixels
}};

constexpr Palette make_stored_palette() {
    Palette palette{};
    for (std::size_t i = 0; i < logo_colours.size(); ++i) {
        palette.rgb[3 * i + 0] = logo_colours[i].red;
        palette.rgb[3 * i + 1] = logo_colours[i].green;
        palette.rgb[3 * i + 2] = logo_colours[i].blue;
    }
    return palette;
}

inline constexpr Palette stored_palette = make_stored_palette();

}  // namespace assets
