// Where the 320 x 200 picture goes in the window. Mode 13h fills a 4:3
// monitor, so each pixel is 1.2 times as tall as it is wide: the picture is
// shown as 320 x 240. Sizes here are plain integers, free of any window
// system, in the units the caller works in (points or pixels).
#pragma once

#include <algorithm>

#include "platform/platform.hpp"

namespace sdl {

inline constexpr int source_width = platform::screen_width;
inline constexpr int source_height = platform::screen_height;
// The same width at 4:3.
inline constexpr int aspect_width = source_width;
inline constexpr int aspect_height = source_width * 3 / 4;

// The window's smallest size, in the desktop's units.
inline constexpr int min_window_width = aspect_width / 2;
inline constexpr int min_window_height = aspect_height / 2;

struct Size {
    int width;
    int height;
    constexpr bool operator==(const Size&) const = default;
};

struct Rect {
    int x;
    int y;
    int width;
    int height;
    constexpr bool operator==(const Rect&) const = default;
};

// The window's first size: the largest whole multiple of 320 x 240 that
// fits in 85 % of the desktop, and never less than one.
constexpr Size default_window_size(Size desktop) {
    const int room_w = desktop.width * 85 / 100;
    const int room_h = desktop.height * 85 / 100;
    const int scale = std::max(1, std::min(room_w / aspect_width, room_h / aspect_height));
    return {aspect_width * scale, aspect_height * scale};
}

// The largest 4:3 rectangle in the output, centred; the rest is black bars.
constexpr Rect picture_rect(Size output) {
    if (output.width <= 0 || output.height <= 0) return {0, 0, 0, 0};
    int width = output.width;
    int height = (width * aspect_height + aspect_width / 2) / aspect_width;
    if (height > output.height) {
        height = output.height;
        width = (height * aspect_width + aspect_height / 2) / aspect_height;
    }
    width = std::max(1, std::min(width, output.width));
    height = std::max(1, std::min(height, output.height));
    return {(output.width - width) / 2, (output.height - height) / 2, width, height};
}

// With --integer, only whole multiples: a times 320 across and b times 200
// down, b the whole number next to 1.2 a (the shape of a mode 13h pixel),
// the nearer one if it fits, else the other: the largest such picture the
// output holds, centred, so that every pixel is a block of a x b and no row
// or column is blended. At a = 5 the shape is exact (1600 x 1200). Below
// 320 x 200 nothing whole fits, and the picture is scaled as without.
constexpr Rect integer_picture_rect(Size output) {
    for (int across = output.width / source_width; across >= 1; --across) {
        const int tenths = 12 * across;
        const int low = std::max(1, tenths / 10);
        const int high = (tenths + 9) / 10;
        const int nearer = tenths - 10 * low <= 10 * high - tenths ? low : high;
        for (const int down : {nearer, nearer == low ? high : low}) {
            const int width = source_width * across;
            const int height = source_height * down;
            if (height <= output.height)
                return {(output.width - width) / 2, (output.height - height) / 2, width, height};
        }
    }
    return picture_rect(output);
}

// Sharp scaling: whole-number nearest-neighbour blow-ups keep every source
// pixel the same size; when the picture's size is not a whole multiple of
// 320 x 200 on an axis, it is first blown up to the next whole multiple and
// then filtered down, which blends only the one row or column of output
// pixels where two source pixels meet.
constexpr bool fits_whole_multiple(Rect picture) {
    return picture.width % source_width == 0 && picture.height % source_height == 0;
}

constexpr Size intermediate_size(Rect picture) {
    const int across = (picture.width + source_width - 1) / source_width;
    const int down = (picture.height + source_height - 1) / source_height;
    return {source_width * std::max(1, across), source_height * std::max(1, down)};
}

}  // namespace sdl
