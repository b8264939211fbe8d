// The travelling sine waves: rows slide left, then columns slide up and down.
#pragma once

#include <cstdint>

#include "assets/layout.hpp"
#include "assets/sine_table.hpp"

namespace background {

// The waves' amplitudes: a sine entry (255 sin, assets/sine_table.hpp)
// shifted right by these many bits. A row slides left by its entry over 8,
// 0 to 31 pixels (the entries it reads are never negative); a column slides
// up or down by its entry over 64, -4 to 3 rows.
inline constexpr int row_wave_bits = 3;
inline constexpr int column_wave_bits = 6;

// The picture rows that reach the screen: the band's (its last is row 59),
// those up to 3 rows below it that the column wave brings up, and the row
// after those, into which the row wave's shift runs the last one on.
static_assert(assets::band_top + assets::band_rows + (assets::sine_amplitude >> column_wave_bits) + 1 ==
                  assets::shown_picture_rows,
              "the rows the passes show are those layout.hpp names");

struct WaveState {
    std::uint16_t row_wave_phase;     // sine entry of row 0, 0-179
    std::uint16_t column_wave_phase;  // even sine entry, 0-358
};

inline constexpr WaveState initial_waves{0, 0};

// Advances the row phase and writes rows 0-74 of row_wave_buffer.
void apply_row_wave(WaveState& waves, const std::uint8_t* mosaic_buffer, std::uint8_t* row_wave_buffer);

// Advances the column phase and writes rows 0-74 of column_wave_buffer.
void apply_column_wave(WaveState& waves, const std::uint8_t* row_wave_buffer,
                       std::uint8_t* column_wave_buffer);

}  // namespace background
