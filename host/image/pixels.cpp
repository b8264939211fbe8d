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
    image.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
    std::vector<std::uint8_t> row(std::size_t(image.width), 0);
    int last_source_row = -1;
    for (int y = 0; y < image.height; ++y) {
        const int row_shown = source_row(y, height, image.height);
        if (row_shown != last_source_row) {
            const std::uint8_t* source = pixels + std::size_t(row_shown) * std::size_t(width);
            for (int x = 0; x < image.width; ++x) row[std::size_t(x)] = source[x / scale];
            last_source_row = row_shown;
        }
        std::memcpy(image.pixels.data() + std::size_t(y) * std::size_t(image.width), row.data(), row.size());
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
