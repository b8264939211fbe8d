#include "background/compose.hpp"

#include "assets/layout.hpp"
#include "platform/platform.hpp"

namespace background {

namespace {

using assets::row_bytes;

constexpr int band_offset = assets::band_top * row_bytes - assets::band_lead;
constexpr int band_bytes = assets::band_rows * row_bytes;

constexpr int window_offset = assets::window_y * row_bytes + assets::window_x;
using assets::window_height;
using assets::window_width;

#if !defined(PHOSPHOR_DOS)
// Sixteen bytes as one vector: a compiler adds them in one instruction
// where the machine has byte lanes, and wraps each at 256 as the language
// defines for unsigned bytes.
typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));

inline Bytes16 load16(const std::uint8_t* from) {
    Bytes16 bytes;
    __builtin_memcpy(&bytes, from, 16);
    return bytes;
}

inline void store16(std::uint8_t* to, Bytes16 bytes) { __builtin_memcpy(to, &bytes, 16); }
#endif

}  // namespace

void tile_frame(const std::uint8_t* column_wave_buffer, std::uint8_t* frame_buffer) {
    const std::uint8_t* const band = column_wave_buffer + band_offset;
    for (int k = 0; k < assets::bands; ++k) {
        __builtin_memcpy(frame_buffer, band, band_bytes);
        frame_buffer += band_bytes;
    }
}

void overlay_text_layer(const std::uint8_t* text_layer, std::uint8_t* frame_buffer) {
    std::uint8_t* frame_row = frame_buffer + window_offset;
    for (int r = 0; r < window_height; ++r) {
#if defined(PHOSPHOR_DOS)
        // A row of the window is 35 words of four bytes, each added as one
        // number. That is exact because no byte can carry into the next:
        // every layer value is a multiple of 32 (0, 20h, 40h and the ink bit
        // 80h on either), and every background index the passes leave in the
        // frame is below 32, for every advert. The tile takes rows 9-59 of
        // the column wave, which takes each from a row of the row wave at
        // most four away (shifts -4 to 3); a row of the row wave is a run of
        // the mosaic from its own row into the next, and a mosaic row shows
        // the picture's row at its block's top edge, no lower than itself.
        // So the frame's background comes from picture rows 0-63 only,
        // inside the logo area (rows 0-75), where the rules every advert
        // must keep to be played (assets::check_picture), a custom one too,
        // allow the indices 1-21 and nothing else. Each byte's sum is then
        // the background index in its low five bits and the layer above.
        for (int j = 0; j < window_width; j += 4) {
            std::uint32_t sum;
            std::uint32_t layer;
            __builtin_memcpy(&sum, frame_row + j, sizeof sum);
            __builtin_memcpy(&layer, text_layer + j, sizeof layer);
            sum += layer;
            __builtin_memcpy(frame_row + j, &sum, sizeof sum);
        }
#else
        // A row of the window is 8 vectors of sixteen bytes and a ninth
        // that ends with the row, 4 bytes into the eighth. Both read the
        // frame before either is written, so the bytes they share are the
        // same sum in both, and no load waits on a store it half overlaps.
        constexpr int eighth = 7 * 16;
        constexpr int ninth = window_width - 16;
        static_assert(ninth > eighth && ninth < eighth + 16, "the ninth vector overlaps the eighth");
#pragma GCC unroll 7
        for (int j = 0; j < eighth; j += 16)
            store16(frame_row + j, load16(frame_row + j) + load16(text_layer + j));
        const Bytes16 eighth_sum = load16(frame_row + eighth) + load16(text_layer + eighth);
        const Bytes16 ninth_sum = load16(frame_row + ninth) + load16(text_layer + ninth);
        store16(frame_row + eighth, eighth_sum);
        store16(frame_row + ninth, ninth_sum);
#endif
        frame_row += row_bytes;
        text_layer += row_bytes;
    }
}

void present_frame(const std::uint8_t* frame_buffer) {
    platform::wait_vertical_retrace();
    platform::copy_to_video_memory(frame_buffer);
}

}  // namespace background
