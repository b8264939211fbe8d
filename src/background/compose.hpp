// Building the visible frame from the waved band and the text layer, and
// putting it on the screen.
#pragma once

#include <cstdint>

namespace background {

// Fills all 200 rows of the frame with four copies of a 50-row band
// (assets/layout.hpp).
void tile_frame(const std::uint8_t* column_wave_buffer, std::uint8_t* frame_buffer);

// Adds the 140 x 81 window of the layer into the frame at x 20, y 20.
void overlay_text_layer(const std::uint8_t* text_layer, std::uint8_t* frame_buffer);

// Waits for the vertical retrace and copies the frame to video memory.
void present_frame(const std::uint8_t* frame_buffer);

}  // namespace background
