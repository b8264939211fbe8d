// The built-in advert's tables, in the shapes the tests index them by.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "assets/advert.hpp"
#include "assets/palette.hpp"

namespace builtin {

inline constexpr assets::Tables tables = assets::tables_of_block(assets::builtin_block);
inline constexpr std::span<const std::uint8_t, assets::picture_bytes> picture{tables.picture,
                                                                              assets::picture_bytes};
inline constexpr std::span<const std::uint8_t, platform::dac_bytes> palette{tables.palette,
                                                                            platform::dac_bytes};
inline constexpr std::span<const std::uint8_t, assets::scroll_text_bytes> scroll_text{
    tables.scroll_text, assets::scroll_text_bytes};

// Copies to change in a test.
inline std::array<std::uint8_t, assets::picture_bytes> picture_copy() {
    std::array<std::uint8_t, assets::picture_bytes> copy;
    __builtin_memcpy(copy.data(), tables.picture, copy.size());
    return copy;
}
inline std::array<std::uint8_t, assets::scroll_text_bytes> scroll_text_copy() {
    std::array<std::uint8_t, assets::scroll_text_bytes> copy;
    __builtin_memcpy(copy.data(), tables.scroll_text, copy.size());
    return copy;
}

// The stored palette as the program-wide table starts.
inline assets::Palette stored_palette() {
    assets::Palette palette;
    __builtin_memcpy(palette.rgb, tables.palette, sizeof palette.rgb);
    return palette;
}

}  // namespace builtin
