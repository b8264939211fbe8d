// The picture a link to the web page shows (its og:image): one frame of the
// intro, scaled as the video is, cut to the size link previews are drawn at.
#pragma once

#include <cstdint>

#include "capture/image.hpp"

namespace preview {

// The frame shown: the first page typed in full, the board's name on it
// (scripts/web-images.sh takes the same for the built page).
inline constexpr std::uint64_t frame = 116;

inline constexpr int width = 1200;
inline constexpr int height = 630;
// Each VGA pixel a block 4 wide and 4.8 tall, as on a 4:3 screen: the frame
// is 1280 x 960, a little larger than the preview every way.
inline constexpr int scale = 4;
// Where the cut starts in the scaled frame: centred across, and near the
// top, so that the text window in the upper left is whole.
inline constexpr int left = 40;
inline constexpr int top = 40;

// The preview of a frame of video memory (320 x 200 palette indices).
capture::IndexedImage link_preview(const std::uint8_t* pixels);

}  // namespace preview
