// Indexed images as the display shows them, and their PNG form.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pc.hpp"

namespace capture {

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // rows top first, one index a pixel
};

// Each pixel `scale` times larger; with aspect, 1.2 times taller again, the
// shape of a mode 13h pixel on a 4:3 screen. Nearest neighbour.
IndexedImage scale_image(const std::uint8_t* pixels, int width, int height, int scale, bool aspect);

// The 256 DAC entries (6-bit red, green, blue) as 8-bit RGB triples.
std::vector<std::uint8_t> dac_to_rgb(const std::uint8_t* dac);

// A palette PNG with all 256 entries; throws CaptureError if libpng fails.
std::vector<std::uint8_t> encode_png(const IndexedImage& image, const std::uint8_t* dac);

// A true-colour PNG with transparency from rows of red, green, blue, alpha
// bytes; throws CaptureError if libpng fails.
std::vector<std::uint8_t> encode_rgba_png(int width, int height, const std::uint8_t* rgba);

}  // namespace capture
