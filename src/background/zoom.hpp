// The mosaic zoom: the logo pixelated into square blocks whose pitch swings
// between coarse and fine, one tenth of a pixel per frame.
#pragma once

#include <cstdint>

namespace background {

// The block pitch in whole pixels and tenths; tenths may be 10 on the way down.
struct ZoomState {
    std::uint8_t zoom_whole;
    std::uint8_t zoom_tenths;
    std::uint8_t zoom_shrinking;  // 1 while the pitch falls, 0 while it grows
};

inline constexpr ZoomState initial_zoom{10, 1, 1};

// The pitch in tenths of a pixel, 10 to 101.
constexpr int zoom_level(const ZoomState& zoom) { return 10 * zoom.zoom_whole + zoom.zoom_tenths; }

// Writes rows 0-99 of the mosaic from the 320 x 100 picture at the zoom's pitch.
void render_mosaic(const ZoomState& zoom, const std::uint8_t* picture, std::uint8_t* mosaic_buffer);

// Moves the pitch one step along its oscillation.
void step_zoom(ZoomState& zoom);

}  // namespace background
