// The images' pixels without their PNG form: scaling and the DAC's
// colours, which the maker's web page builds too (without libpng).
#include <cstring>

#include "host/image/image.hpp"
#include "platform/platform.hpp"

namespace image {

IndexedImage scale_image(const std::uint8_t* pixels, int width, int height, int scale, bool aspect) {
    IndexedImage image;
    image.width = width * scale;
    image.height = scaled_height(height, scale, aspect);
    const std::size_t stride = std::size_t(image.width);
    image.pixels.resize(stride * std::size_t(image.height));
    std::uint8_t* out = image.pixels.data();
    const std::uint8_t* made = nullptr;  // the last row made, where it lies in out
    int last_source_row = -1;
    for (int y = 0; y < image.height; ++y, out += stride) {
        const int row_shown = source_row(y, height, image.height);
        if (row_shown == last_source_row) {
            std::memcpy(out, made, stride);
            continue;
        }
        const std::uint8_t* source = pixels + std::size_t(row_shown) * std::size_t(width);
        if (scale == 1) {
            std::memcpy(out, source, stride);
        } else {
            std::uint8_t* to = out;
            for (int x = 0; x < width; ++x, to += scale) std::memset(to, source[x], std::size_t(scale));
        }
        made = out;
        last_source_row = row_shown;
    }
    return image;
}

std::vector<std::uint8_t> dac_to_rgb(const std::uint8_t* dac) {
    std::vector<std::uint8_t> rgb(platform::dac_bytes);
    platform::pc::dac_colours(dac, [&](int entry, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        std::uint8_t* const colour = rgb.data() + 3 * entry;
        colour[0] = red;
        colour[1] = green;
        colour[2] = blue;
    });
    return rgb;
}

}  // namespace image
