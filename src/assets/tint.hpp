// The window's tint: the colour its interior lays over the logo. Each
// component of a background colour moves part of the way to the tint's
// target, `amount` 64ths of it:
//   tinted = (level (64 - amount) + target amount) / 64, rounded down.
// A version-2 block stores it in its window table (layout.hpp); version 1
// always had the red below, which is exactly (red + 63) / 2, green and blue
// as they are.
#pragma once

#include <cstdint>

#include "assets/layout.hpp"

namespace assets {

struct Tint {
    std::uint8_t target[3];  // red, green, blue, DAC levels 0-63
    std::uint8_t amount[3];  // 0-64, in 64ths of the way to the target
};

inline constexpr Tint red_tint{{63, 0, 0}, {32, 0, 0}};

// The window table of a tint, its reserved bytes 0.
struct WindowTable {
    std::uint8_t bytes[window_table_bytes];
};
constexpr WindowTable window_of(const Tint& tint) {
    WindowTable window{};
    for (int c = 0; c < 3; ++c) {
        window.bytes[tint_target_offset + c] = tint.target[c];
        window.bytes[tint_amount_offset + c] = tint.amount[c];
    }
    return window;
}

// The window table a version-1 block implies.
inline constexpr WindowTable red_window = window_of(red_tint);

constexpr Tint tint_of(const std::uint8_t* window) {
    Tint tint{};
    for (int c = 0; c < 3; ++c) {
        tint.target[c] = window[tint_target_offset + c];
        tint.amount[c] = window[tint_amount_offset + c];
    }
    return tint;
}

// Component c (0 red, 1 green, 2 blue) of a level under the tint.
constexpr std::uint8_t tinted(std::uint8_t level, int c, const Tint& tint) {
    return std::uint8_t((level * (tint_whole - tint.amount[c]) + tint.target[c] * tint.amount[c]) /
                        tint_whole);
}

}  // namespace assets
