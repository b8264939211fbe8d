// The picture a link to the web page shows (its og:image): one frame of the
// intro, scaled as the video is, cut to the size link previews are drawn at.
// The web page's module draws it too, for an advert made in the browser,
// from the same cut below.
#pragma once

#include <algorithm>
#include <cstdint>

#include "host/image/image.hpp"
#include "platform/platform.hpp"

namespace drawing {

// The frame shown: the first page typed in full, the board's name on it
// (scripts/web-images.sh takes the same for the built page).
inline constexpr std::uint64_t preview_frame = 116;

inline constexpr int preview_width = 1200;
inline constexpr int preview_height = 630;
// Each VGA pixel a block 4 wide and 4.8 tall, as on a 4:3 screen: the frame
// is 1280 x 960, a little larger than the preview every way.
inline constexpr int preview_scale = 4;
inline constexpr int preview_scaled_width = platform::screen_width * preview_scale;
inline constexpr int preview_scaled_height =
    image::scaled_height(platform::screen_height, preview_scale, true);
// Where the cut starts in the scaled frame: centred across, and near the
// top, so that the text window in the upper left is whole.
inline constexpr int preview_left = 40;
inline constexpr int preview_top = 40;
static_assert(preview_left >= 0 && preview_left + preview_width <= preview_scaled_width);
static_assert(preview_top >= 0 && preview_top + preview_height <= preview_scaled_height);

// Draws one row of the preview (preview_width pixels) from the source row
// it shows: each source pixel a run of preview_scale.
template <typename Pixel>
void draw_link_preview_row(const Pixel* row, Pixel* out) {
    for (int x = 0; x < preview_width;) {
        const int column = (x + preview_left) / preview_scale;
        const int end = std::min(preview_width, (column + 1) * preview_scale - preview_left);
        std::fill(out + x, out + end, row[column]);
        x = end;
    }
}

// The source row that row y of the preview shows.
constexpr int link_preview_source_row(int y) {
    return image::source_row(y + preview_top, platform::screen_height, preview_scaled_height);
}

// Draws the preview of a frame (320 x 200 pixels of any kind: palette
// indices, colours) into `out`, preview_width x preview_height pixels, rows
// top first. Each source row is drawn once, and the rows that show it again
// are copies.
template <typename Pixel>
void draw_link_preview(const Pixel* pixels, Pixel* out) {
    int drawn = -1;  // the source row the last row drawn shows
    const Pixel* last = nullptr;
    for (int y = 0; y < preview_height; ++y, out += preview_width) {
        const int shown = link_preview_source_row(y);
        if (shown != drawn) {
            draw_link_preview_row(pixels + shown * platform::screen_width, out);
            drawn = shown;
        } else {
            std::copy(last, last + preview_width, out);
        }
        last = out;
    }
}

// The preview of a frame of video memory, as palette indices, each source
// row drawn once.
image::SharedRowsImage link_preview(const std::uint8_t* pixels);

}  // namespace drawing
