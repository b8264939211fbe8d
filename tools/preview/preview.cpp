/*
 * Allocates the preview image and has draw_link_preview fill it with palette indices from one
 * unscaled frame.
 */
#include "preview/preview.hpp"

namespace preview {

capture::IndexedImage link_preview(const std::uint8_t* pixels) {
    capture::IndexedImage cut{width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height))};
    draw_link_preview(pixels, cut.pixels.data());
    return cut;
}

}  // namespace preview
