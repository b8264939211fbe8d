// The picture a link to the web page shows (its og:image): one frame of the
// intro, scaled as the video is, cut to the size link previews are drawn at.
// The web page's module draws it too, for an advert made in the browser,
// from the same cut below.
#pragma once

#include <cstdint>

#include "capture/image.hpp"
#include "platform/platform.hpp"

namespace preview {

// The frame shown: the first page typed in full, the board's name on it
// (scripts/web-images.sh takes the same for the built page).
inline constexpr std::uint64_t frame = 116;

inline constexpr int width = 1200;
inline constexpr int height = 630;
// Each VGA pixel a block 4 wide and 4.8 tall, as on a 4:3 screen: the frame
// is 1280 x 960, a little larger than the preview every way.
inline constexpr int scale = 4;
inline constexpr int scaled_width = platform::screen_width * scale;
inline constexpr int scaled_height = capture::scaled_height(platform::screen_height, scale, true);
// Where the cut starts in the scaled frame: centred across, and near the
// top, so that the text window in the upper left is whole.
inline constexpr int left = 40;
inline constexpr int top = 40;
static_assert(left >= 0 && left + width <= scaled_width);
static_assert(top >= 0 && top + height <= scaled_height);

// Draws the preview of a frame (320 x 200 pixels of any kind: palette
// indices, colours) into `out`, width x height pixels, rows top first.
template <typename Pixel>
void draw_link_preview(const Pixel* pixels, Pixel* out) {
    for (int y = 0; y < height; ++y) {
        const Pixel* const row =
            pixels + capture::source_row(y + top, platform::screen_height, scaled_height) * platform::screen_width;
        for (int x = 0; x < width; ++x) *out++ = row[(x + left) / scale];
    }
}

// The preview of a frame of video memory, as palette indices.
capture::IndexedImage link_preview(const std::uint8_t* pixels);

}  // namespace preview
