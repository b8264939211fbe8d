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
    // sine holds for 14 columns or more. The runs of equal shift are found
    // once; then each output row is put together from one piece of a source
    // row per run, left to right, so the pass moves pieces of rows instead
    // of walking down 320 columns one byte at a time, and writes each row
    // in order.
    struct Run {
        std::int16_t first;  // first column
        std::int16_t columns;
        std::int16_t shift;  // source row minus output row
    };
    Run runs[width];
    int run_count = 0;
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
        runs[run_count++] = {std::int16_t(first), std::int16_t(x - first), std::int16_t(shift)};
    }

    for (int y = 0; y < wave_rows; ++y, column_wave_buffer += width) {
        for (int r = 0; r < run_count; ++r) {
            const Run run = runs[r];
            // A piece whose source row lies outside rows 0-74 never reaches
            // the screen and is left as it is.
            const int source_row = y + run.shift;
            if (source_row < 0 || source_row >= wave_rows) continue;
            copy_bytes(column_wave_buffer + run.first, row_wave_buffer + source_row * width + run.first,
                       unsigned(run.columns));
        }
    }
}

}  // namespace background
