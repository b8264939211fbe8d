// Facts of the PC that more than one place needs, each stated once: every
// platform, tool and test derives from these.
#pragma once

#include <cstdint>

namespace platform::pc {

// The VGA DAC holds 6 bits per channel (levels 0-63); a picture file or a
// modern display holds 8. Level 63 is full brightness, so the nearest
// 8-bit value of level v is 255 v / 63 rounded.
constexpr std::uint8_t dac_to_8bit(std::uint8_t level) {
    return std::uint8_t((255u * unsigned(level & 0x3F) + 31u) / 63u);
}

}  // namespace platform::pc
