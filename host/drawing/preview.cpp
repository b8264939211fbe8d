#include "host/drawing/preview.hpp"

namespace drawing {

image::IndexedImage link_preview(const std::uint8_t* pixels) {
    image::IndexedImage cut{
        preview_width, preview_height,
        std::vector<std::uint8_t>(std::size_t(preview_width) * std::size_t(preview_height))};
    draw_link_preview(pixels, cut.pixels.data());
    return cut;
}

}  // namespace drawing
