// The logo's colours: the DAC's levels for a file's 8-bit values, the
// choice of at most 32 entries for a picture of more colours than that,
// and the mapping of each pixel to one of them, with or without dithering.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/logo/logo.hpp"
#include "platform/pc.hpp"

namespace logo {

// The DAC level whose 8-bit value (platform::pc::dac_to_8bit) is nearest
// to `value`; of two as near, the darker.
constexpr std::uint8_t to_level(std::uint8_t value) {
    std::uint8_t best = 0;
    for (unsigned level = 1; level <= platform::pc::dac_level_mask; ++level) {
        const int here = int(platform::pc::dac_to_8bit(std::uint8_t(level))) - value;
        const int there = int(platform::pc::dac_to_8bit(best)) - value;
        if (here * here < there * there) best = std::uint8_t(level);
    }
    return best;
}

// A colour at the DAC's levels and back as the screen shows it.
Rgb to_levels(Rgb colour);
Rgb shown(Rgb levels);

// How far apart two 8-bit colours look: squared differences, green counted
// most and blue least, as the eye does.
int distance(Rgb a, Rgb b);

// At most `size` colours (as DAC levels) for `pixels` (8-bit colours, each
// pixel once, no more than the logo's area holds): entry 0 is `fixed` and stays; the others are found by
// splitting the pixels' colours, the box of the largest squared error
// first, at the point that leaves the least, then moved to the centres of
// the pixels nearest to them a few times (k-means). Colours that are the
// same at the DAC's levels appear once.
std::vector<Rgb> choose_palette(const std::vector<Rgb>& pixels, Rgb fixed, int size);

// The entry of `palette` (DAC levels) nearest to an 8-bit colour; of two as
// near, the colour's own levels if one of them, else the first.
int nearest(const std::vector<Rgb>& palette, Rgb colour);

// Each pixel of a width x height picture of 8-bit colours to its entry of
// `palette`, dithered as asked; pixels marked in `background` are entry 0
// and neither take nor pass on any error of their neighbours.
std::vector<std::uint8_t> map_pixels(const std::vector<Rgb>& pixels, const std::vector<bool>& background,
                                     int width, int height, const std::vector<Rgb>& palette, Dither dither);

}  // namespace logo
