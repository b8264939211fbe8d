// One advert: the picture, palette and message the intro plays, travelling
// as one block inside every executable and on its own as a .advert file.
// docs/advert.md gives the layout byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/picture.hpp"
#include "assets/rules.hpp"
#include "assets/scroll_text.hpp"
#include "platform/platform.hpp"

namespace assets {

// All numbers little-endian.
inline constexpr std::size_t advert_magic_bytes = 16;  // "PHOSPHOR ADVERT" and 1Ah
inline constexpr std::uint16_t advert_version = 1;
inline constexpr std::size_t advert_header_bytes = 32;  // magic, u16 version, u16 0, u32 sizes of the three tables
inline constexpr std::size_t advert_picture_offset = advert_header_bytes;
inline constexpr std::size_t advert_palette_offset = advert_picture_offset + picture_bytes;
inline constexpr std::size_t advert_message_offset = advert_palette_offset + platform::dac_bytes;
inline constexpr std::size_t advert_crc_offset = advert_message_offset + scroll_text_bytes;  // CRC-32 of every byte before it
inline constexpr std::size_t advert_block_bytes = advert_crc_offset + 4;

// The three tables of one advert, pointing into a block or into buffers of
// the caller's; nothing is copied.
struct Tables {
    const std::uint8_t* picture;      // picture_bytes
    const std::uint8_t* palette;      // platform::dac_bytes, the stored palette
    const std::uint8_t* scroll_text;  // scroll_text_bytes
};

}  // namespace assets
