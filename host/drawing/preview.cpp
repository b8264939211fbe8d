/*
 * Cuts the link preview out of a frame, storing each source row once with a table that repeats it.
 */
#include "host/drawing/preview.hpp"

namespace drawing {

image::SharedRowsImage link_preview(const std::uint8_t* pixels) {
    image::SharedRowsImage cut;
    cut.width = preview_width;
    cut.drawn_row.resize(std::size_t(preview_height));
    // Source rows never decrease with y, so these two bound them all: 8 to 139, 132 rows drawn for
    // 630 shown.
    const int first = link_preview_source_row(0);
    const int last = link_preview_source_row(preview_height - 1);
    cut.drawn.resize(std::size_t(last - first + 1) * std::size_t(preview_width));
    for (int shown = first; shown <= last; ++shown)
        draw_link_preview_row(pixels + shown * platform::screen_width,
                              cut.drawn.data() + std::size_t(shown - first) * std::size_t(preview_width));
    // Counted from the first row drawn: y = 629 shows source row 139, stored as 131.
    for (int y = 0; y < preview_height; ++y)
        cut.drawn_row[std::size_t(y)] = link_preview_source_row(y) - first;
    return cut;
}

}  // namespace drawing
