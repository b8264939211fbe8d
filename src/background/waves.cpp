#include "assets/sine_table.hpp"
#include "background/block_copy.hpp"
#include "background/waves.hpp"

namespace background {

namespace {

constexpr int width = 320;
constexpr int wave_rows = 75;

}  // namespace

void apply_row_wave(WaveState& waves, const std::uint8_t* mosaic_buffer, std::uint8_t* row_wave_buffer) {
    if (++waves.row_wave_phase == 180) waves.row_wave_phase = 0;
    // The cursor is read before it moves on. Entries 0-179 are never
    // negative, so the shift is 0 to 31 pixels, and a shifted row runs on
    // into the first pixels of the next one.
    std::uint16_t cursor = waves.row_wave_phase;
    for (int y = 0; y < wave_rows; ++y) {
        const int shift = assets::sine_table[cursor] >> 3;
        if (++cursor == 180) cursor = 0;
        copy_row(row_wave_buffer, mosaic_buffer + shift);
        row_wave_buffer += width;
        mosaic_buffer += width;
    }
}

void apply_column_wave(WaveState& waves, const std::uint8_t* row_wave_buffer,
                       std::uint8_t* column_wave_buffer) {
    waves.column_wave_phase = std::uint16_t(waves.column_wave_phase + 2);
    if (waves.column_wave_phase == 360) waves.column_wave_phase = 0;

    // Neighbouring columns mostly share a shift: a shift of 64ths of the
    // sine holds for 14 columns or more. Each run of equal shift is copied
    // row by row, so the pass moves rows of bytes instead of walking down
    // 320 columns one byte at a time.
    std::uint16_t cursor = waves.column_wave_phase;
    int x = 0;
    while (x < width) {
        // The cursor moves on before it is read.
        if (++cursor == 360) cursor = 0;
        const int shift = assets::sine_table[cursor] >> 6;
        const int first = x;
        for (++x; x < width; ++x) {
            const std::uint16_t next = cursor + 1 == 360 ? 0 : std::uint16_t(cursor + 1);
            if (assets::sine_table[next] >> 6 != shift) break;
            cursor = next;
        }
        // Rows whose source lies outside rows 0-74 never reach the screen
        // and are left as they are.
        const int top = shift < 0 ? -shift : 0;
        const int bottom = shift > 0 ? wave_rows - shift : wave_rows;
        copy_run_down(column_wave_buffer + top * width + first, row_wave_buffer + (top + shift) * width + first,
                      unsigned(x - first), bottom - top);
    }
}

}  // namespace background
