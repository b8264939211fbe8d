// The travelling sine waves: rows slide left, then columns slide up and down.
#pragma once

#include <cstdint>

namespace background {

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
