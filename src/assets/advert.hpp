// One advert: the picture, palette and message the intro plays, travelling
// as one block inside every executable and on its own as a .advert file.
// docs/advert.md gives the layout byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/layout.hpp"
#include "assets/rules.hpp"
#include "platform/platform.hpp"

namespace assets {

// All numbers little-endian.
inline constexpr std::size_t advert_magic_bytes = 16;  // "PHOSPHOR ADVERT" and 1Ah
inline constexpr std::uint16_t advert_version = 1;
inline constexpr std::size_t advert_header_bytes =
    32;  // magic, u16 version, u16 0, u32 sizes of the three tables
inline constexpr std::size_t advert_version_offset = advert_magic_bytes;
inline constexpr std::size_t advert_sizes_offset = advert_version_offset + 4;
inline constexpr std::size_t advert_picture_offset = advert_header_bytes;
inline constexpr std::size_t advert_palette_offset = advert_picture_offset + picture_bytes;
inline constexpr std::size_t advert_message_offset = advert_palette_offset + platform::dac_bytes;
inline constexpr std::size_t advert_crc_offset =
    advert_message_offset + scroll_text_bytes;  // CRC-32 of every byte before it
inline constexpr std::size_t advert_block_bytes = advert_crc_offset + 4;

// The three tables of one advert, pointing into a block or into buffers of
// the caller's; nothing is copied.
struct Tables {
    const std::uint8_t* picture;      // picture_bytes
    const std::uint8_t* palette;      // platform::dac_bytes, the stored palette
    const std::uint8_t* scroll_text;  // scroll_text_bytes
};

// The magic that opens a block, "PHOSPHOR ADVERT" and 1Ah. The program keeps
// it only in this shifted form (each byte one more), so that a search of an
// executable for the block never stops in the code that searches.
inline constexpr std::uint8_t advert_magic_shifted[advert_magic_bytes] = {
    'P' + 1, 'H' + 1, 'O' + 1, 'S' + 1, 'P' + 1, 'H' + 1, 'O' + 1, 'R' + 1,
    ' ' + 1, 'A' + 1, 'D' + 1, 'V' + 1, 'E' + 1, 'R' + 1, 'T' + 1, 0x1A + 1};

// The shift, as a variable the compiler cannot see through, so that code
// writing the magic cannot be folded into a stored copy of it either.
extern std::uint8_t magic_shift;

// The packed form the DOS programs carry at the end of their file: a header
// of its own, then the block as one LZ4 block (no frame). docs/advert.md.
inline constexpr std::size_t packed_magic_bytes = 16;  // "PHOSPHOR PACKED" and 1Ah
inline constexpr std::uint16_t packed_version = 1;
inline constexpr std::size_t packed_header_bytes = 32;
inline constexpr std::size_t packed_version_offset = 16;        // u16, then u16 0
inline constexpr std::size_t packed_size_offset = 20;           // u32, the LZ4 bytes after the header
inline constexpr std::size_t packed_unpacked_size_offset = 24;  // u32, advert_block_bytes
inline constexpr std::size_t packed_crc_offset = 28;            // u32, CRC-32 of the LZ4 bytes
inline constexpr std::uint8_t packed_magic_shifted[packed_magic_bytes] = {
    'P' + 1, 'H' + 1, 'O' + 1, 'S' + 1, 'P' + 1, 'H' + 1, 'O' + 1, 'R' + 1,
    ' ' + 1, 'P' + 1, 'A' + 1, 'C' + 1, 'K' + 1, 'E' + 1, 'D' + 1, 0x1A + 1};

// The most an LZ4 block of the advert block can take (LZ4's own bound for
// incompressible input), and the room that unpacking it in place needs: the
// packed bytes are moved to the end of the room and unpacked from its start,
// which LZ4 allows when the room exceeds the unpacked size by a 256th of the
// packed size and 32 bytes.
inline constexpr std::size_t packed_max_bytes = advert_block_bytes + advert_block_bytes / 255 + 16;
inline constexpr std::size_t packed_room_bytes =
    packed_header_bytes + advert_block_bytes + packed_max_bytes / 256 + 32;

// Little-endian fields.
constexpr std::uint16_t read_u16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
constexpr std::uint32_t read_u32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
constexpr void write_u16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
constexpr void write_u32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// Writes the block of `tables`: header, the three tables, CRC-32.
void write_block(const Tables& tables, std::uint8_t (&block)[advert_block_bytes]);

// The tables of a block known to be whole (the program's own, checked when
// it was built), without checking anything.
constexpr Tables tables_of_block(const std::uint8_t* block) {
    return {block + advert_picture_offset, block + advert_palette_offset, block + advert_message_offset};
}

// Where the first byte of a block's magic lies in `bytes`, or `size` when
// the magic occurs nowhere. One pass over the bytes.
std::size_t find_magic(const std::uint8_t* bytes, std::size_t size, std::size_t from);

// Why a block was refused, one line, e.g. "FILE: no advert block".
struct BlockError {
    char message[256] = {};
};

// Checks the block at the start of `bytes` (`size` bytes from it): magic,
// version, sizes, CRC-32, but not the rules. On success `tables` points into
// the bytes; on failure `tables` is left alone and `error` says why.
bool open_block(const std::uint8_t* bytes, std::size_t size, const char* file, Tables& tables,
                BlockError& error);

// Finds the advert block in the bytes of any file (an executable of ours or
// a .advert file) and reads it: open_block, then every rule of rules.hpp.
// Stray copies of the magic are passed over; when no candidate opens, the
// first one's fault is reported, or "no advert block". On failure `tables`
// is left alone. Linear in `size`: at most `advert_crc_candidates` whole
// candidates have their CRC-32 computed.
inline constexpr int advert_crc_candidates = 8;
bool read_block(const std::uint8_t* bytes, std::size_t size, const char* file, Tables& tables,
                BlockError& error);

// The packed form found in a file: where its header starts and its LZ4 bytes.
struct PackedBlock {
    std::size_t offset;
    const std::uint8_t* data;
    std::uint32_t size;
};

// Where the first byte of the packed form's magic lies in `bytes`, or
// `size` when it occurs nowhere; as find_magic.
std::size_t find_packed_magic(const std::uint8_t* bytes, std::size_t size, std::size_t from);

// Checks the packed form's header at the start of `bytes` (`size` bytes
// from it): magic, version, the zero field, sizes, that the packed bytes
// are there, and their CRC-32; the block inside is checked once unpacked
// (open_block or read_block). The DOS programs check theirs with it, so
// that they refuse exactly the headers that every other reader refuses.
bool open_packed(const std::uint8_t* bytes, std::size_t size, const char* file, PackedBlock& packed,
                 BlockError& error);

// Finds the packed form in the bytes of a file (a DOS program of ours)
// where DOS finds it: the programs keep both magics only shifted, so the
// first copy of either magic in the file is what lies just behind the
// program. That must be the packed form's, whole (open_packed); anything
// after it is never read, by DOS nor here.
bool find_packed(const std::uint8_t* bytes, std::size_t size, const char* file, PackedBlock& packed,
                 BlockError& error);

// The block the host and web programs carry in their data, written by
// phosphor-embed at build time (the DOS programs carry the packed form).
alignas(16) extern const std::uint8_t builtin_block[advert_block_bytes];

}  // namespace assets
