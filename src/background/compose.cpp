#include "background/compose.hpp"

#include "platform/platform.hpp"

namespace background {

namespace {

constexpr int width = 320;

// The band starts 15 pixels before (x 0, y 10) and is 50 rows long.
constexpr int band_offset = 10 * width - 15;
constexpr int band_bytes = 50 * width;
constexpr int bands = 4;

// The window is 140 x 81 pixels, laid over the frame at x 20, y 20.
constexpr int window_offset = 20 * width + 20;
constexpr int window_width = 140;
constexpr int window_height = 81;

// Four bytes added at once, each on its own: the low seven bits of every
// byte are summed with no carry into the byte above, and the top bit of
// each is then the sum of the two top bits and that byte's carry, which is
// an exclusive or. Every byte wraps at 256, as an 8-bit addition does.
inline std::uint32_t add_bytes(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t low_bits = 0x7F7F7F7Fu;
    return ((a & low_bits) + (b & low_bits)) ^ ((a ^ b) & ~low_bits);
}

}  // namespace

void tile_frame(const std::uint8_t* column_wave_buffer, std::uint8_t* frame_buffer) {
    const std::uint8_t* const band = column_wave_buffer + band_offset;
    for (int k = 0; k < bands; ++k) {
        __builtin_memcpy(frame_buffer, band, band_bytes);
        frame_buffer += band_bytes;
    }
}

void overlay_text_layer(const std::uint8_t* text_layer, std::uint8_t* frame_buffer) {
    std::uint8_t* frame_row = frame_buffer + window_offset;
    for (int r = 0; r < window_height; ++r) {
        // A row of the window is 35 words: 8 groups of four, then three.
        // Four words side by side are one wide word to a compiler that has them.
        int j = 0;
        for (; j + 16 <= window_width; j += 16) {
            std::uint32_t background[4];
            std::uint32_t layer[4];
            __builtin_memcpy(background, frame_row + j, 16);
            __builtin_memcpy(layer, text_layer + j, 16);
            for (int w = 0; w < 4; ++w) background[w] = add_bytes(background[w], layer[w]);
            __builtin_memcpy(frame_row + j, background, 16);
        }
        for (; j < window_width; j += 4) {
            std::uint32_t background;
            std::uint32_t layer;
            __builtin_memcpy(&background, frame_row + j, 4);
            __builtin_memcpy(&layer, text_layer + j, 4);
            background = add_bytes(background, layer);
            __builtin_memcpy(frame_row + j, &background, 4);
        }
        frame_row += width;
        text_layer += width;
    }
}

void present_frame(const std::uint8_t* frame_buffer) {
    platform::wait_vertical_retrace();
    platform::copy_to_video_memory(frame_buffer);
}

}  // namespace background
