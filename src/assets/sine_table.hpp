// One period of the wave shape: entry i is floor(255 sin(i degrees)).
#pragma once

#include <array>
#include <cstdint>

namespace assets {

// The largest entry, at 90 degrees.
inline constexpr int sine_amplitude = 255;

// Generated at build time from the checked-in table beside this header.
extern const std::array<std::int16_t, 360> sine_table;

}  // namespace assets
