// CRC-32 as zip, PNG and Ethernet compute it (reflected polynomial
// EDB88320h, initial value and final XOR FFFFFFFFh). The frame recordings
// and the advert block both carry one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace assets {

constexpr std::array<std::uint32_t, 256> make_crc32_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}
inline constexpr std::array<std::uint32_t, 256> crc32_table = make_crc32_table();

// Running form: start from crc32_start, feed any number of pieces, then
// finish; crc32() does all three for one piece.
inline constexpr std::uint32_t crc32_start = 0xFFFFFFFFu;
constexpr std::uint32_t crc32_update(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) crc = crc32_table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}
constexpr std::uint32_t crc32_finish(std::uint32_t crc) { return crc ^ 0xFFFFFFFFu; }
constexpr std::uint32_t crc32(const std::uint8_t* bytes, std::size_t size) {
    return crc32_finish(crc32_update(crc32_start, bytes, size));
}

}  // namespace assets
