// The built-in advert's tables, in the shapes the tests index them by.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "assets/advert.hpp"
#include "assets/palette.hpp"

namespace builtin {

// A version-1 block: its message is four pages, 484 bytes.
inline const assets::Tables tables = assets::tables_of_block(assets::builtin_block);
inline const std::span<const std::uint8_t, assets::picture_bytes> picture{tables.picture,
                                                                          assets::picture_bytes};
inline const std::span<const std::uint8_t, platform::dac_bytes> palette{tables.palette, platform::dac_bytes};
inline const std::span<const std::uint8_t, assets::scroll_text_bytes> scroll_text{tables.scroll_text,
                                                                                  assets::scroll_text_bytes};
// The built-in block alone, without the rest of its slot.
inline std::vector<std::uint8_t> block() {
    return {assets::builtin_block, assets::builtin_block + assets::block_v1.block_bytes};
}

// The built-in message in a version-2 message field: its four pages, then 0.
inline std::array<std::uint8_t, assets::message_field_bytes> message_field() {
    std::array<std::uint8_t, assets::message_field_bytes> field{};
    __builtin_memcpy(field.data(), tables.scroll_text, assets::scroll_text_bytes);
    return field;
}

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
