#include "preview/preview.hpp"

#include <algorithm>

#include "platform/platform.hpp"

namespace preview {

capture::IndexedImage link_preview(const std::uint8_t* pixels) {
    const capture::IndexedImage frame =
        capture::scale_image(pixels, platform::screen_width, platform::screen_height, scale, true);
    static_assert(left >= 0 && left + width <= platform::screen_width * scale);
    static_assert(top >= 0 && top + height <= platform::screen_height * scale * 6 / 5);
    capture::IndexedImage cut{width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height))};
    for (int y = 0; y < height; ++y) {
        const auto row = frame.pixels.begin() + std::ptrdiff_t(y + top) * frame.width + left;
        std::copy(row, row + width, cut.pixels.begin() + std::ptrdiff_t(y) * width);
    }
    return cut;
}

}  // namespace preview
