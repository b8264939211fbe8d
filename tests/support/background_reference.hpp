// The background passes written the slow, obvious way: every pixel from its
// rule as a function of (x, y), with multiplications and divisions where the
// rule has them. The tests hold the real passes to these, and the benchmark
// measures the real passes against them.
#pragma once

#include <cstdint>

#include "assets/sine_table.hpp"

namespace background_reference {

inline constexpr int width = 320;
inline constexpr int mosaic_rows = 100;
inline constexpr int wave_rows = 75;
inline constexpr int frame_rows = 200;

// The pitch in tenths of a pixel that frame n (counted from 1) is drawn at.
constexpr int zoom_level_of_frame(int n) {
    if (n <= 92) return 102 - n;  // 101 down to 10
    if (n <= 161) return n - 82;  // 11 up to 79
    // From frame 162 on: 81, then 80 down to 10, then 11 up to 79, for ever.
    const int m = (n - 162) % 141;
    if (m == 0) return 81;
    if (m <= 71) return 81 - m;
    return m - 61;
}

// The largest block edge floor(k V / 10) not above u.
constexpr int block_edge_below(int u, int zoom_level) {
    const int k = (10 * u + 9) / zoom_level;
    return k * zoom_level / 10;
}

inline void mosaic(int zoom_level, const std::uint8_t* picture, std::uint8_t* mosaic_buffer) {
    for (int y = 0; y < mosaic_rows; ++y)
        for (int x = 0; x < width; ++x)
            mosaic_buffer[width * y + x] =
                picture[width * block_edge_below(y, zoom_level) + block_edge_below(x, zoom_level)];
}

constexpr int row_shift(int n, int y) { return assets::sine_table[(n + y) % 180] >> 3; }

inline void row_wave(int n, const std::uint8_t* mosaic_buffer, std::uint8_t* row_wave_buffer) {
    for (int y = 0; y < wave_rows; ++y) {
        const int s = row_shift(n, y);
        for (int x = 0; x < width; ++x)
            row_wave_buffer[width * y + x] = x + s < width ? mosaic_buffer[width * y + x + s]
                                                           : mosaic_buffer[width * (y + 1) + x + s - width];
    }
}

constexpr int column_shift(int n, int x) { return assets::sine_table[(2 * n + x + 1) % 360] >> 6; }

// Whether the column wave has a source for (x, y) inside rows 0-74.
constexpr bool column_source_exists(int n, int x, int y) {
    const int source_row = y + column_shift(n, x);
    return source_row >= 0 && source_row < wave_rows;
}

// Pixels without a source are left as they are.
inline void column_wave(int n, const std::uint8_t* row_wave_buffer, std::uint8_t* column_wave_buffer) {
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < wave_rows; ++y)
            if (column_source_exists(n, x, y))
                column_wave_buffer[width * y + x] = row_wave_buffer[width * (y + column_shift(n, x)) + x];
}

inline void tile(const std::uint8_t* column_wave_buffer, std::uint8_t* frame_buffer) {
    for (int y = 0; y < frame_rows; ++y)
        for (int x = 0; x < width; ++x)
            frame_buffer[width * y + x] = column_wave_buffer[3185 + width * (y % 50) + x];
}

constexpr bool in_window(int x, int y) { return x >= 20 && x <= 159 && y >= 20 && y <= 100; }

inline void overlay(const std::uint8_t* text_layer, std::uint8_t* frame_buffer) {
    for (int y = 0; y < frame_rows; ++y)
        for (int x = 0; x < width; ++x)
            if (in_window(x, y))
                frame_buffer[width * y + x] =
                    std::uint8_t(frame_buffer[width * y + x] + text_layer[width * (y - 20) + x - 20]);
}

// Frame n's background from the picture, through every pass but the overlay.
// The scratch buffers need 64,000, 64,000 and 80,000 bytes.
inline void background_frame(int n, const std::uint8_t* picture, std::uint8_t* mosaic_buffer,
                             std::uint8_t* row_wave_buffer, std::uint8_t* column_wave_buffer,
                             std::uint8_t* frame_buffer) {
    mosaic(zoom_level_of_frame(n), picture, mosaic_buffer);
    row_wave(n, mosaic_buffer, row_wave_buffer);
    column_wave(n, row_wave_buffer, column_wave_buffer);
    tile(column_wave_buffer, frame_buffer);
}

}  // namespace background_reference
