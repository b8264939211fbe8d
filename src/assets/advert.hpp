// One advert: the picture, palette and message the intro plays, travelling
// as one block inside every executable and on its own as a .advert file.
// docs/advert.md gives the layout byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/layout.hpp"
#include "assets/tint.hpp"
#include "platform/platform.hpp"

namespace assets {

// All numbers little-endian. Two versions: 1, the built-in advert's (a
// picture, a palette and a message of four pages), and 2, every made
// advert's (a window table with the tint, and a message field of up to 16
// pages). Each has one fixed size.
inline constexpr std::size_t advert_magic_bytes = 16;                          // "PHOSPHOR ADVERT" and 1Ah
inline constexpr std::size_t advert_version_offset = advert_magic_bytes;       // u16, then u16 0
inline constexpr std::size_t advert_sizes_offset = advert_version_offset + 4;  // u32 a table

// Where a version puts its tables.
struct BlockLayout {
    std::uint16_t version;
    std::uint32_t header_bytes;
    std::uint32_t message_bytes;
    std::uint32_t picture_offset, palette_offset;
    std::uint32_t window_offset;  // 0: version 1 has no window table
    std::uint32_t message_offset;
    std::uint32_t crc_offset;  // CRC-32 of every byte before it
    std::uint32_t block_bytes;
};

constexpr BlockLayout make_layout(std::uint16_t version) {
    const bool window = version >= 2;
    BlockLayout layout{};
    layout.version = version;
    // Magic, version, 0, the sizes of the tables (and 12 bytes 0 in version 2).
    layout.header_bytes = window ? 48 : 32;
    layout.message_bytes = window ? message_field_bytes : scroll_text_bytes;
    layout.picture_offset = layout.header_bytes;
    layout.palette_offset = layout.picture_offset + picture_bytes;
    layout.window_offset = window ? layout.palette_offset + platform::dac_bytes : 0;
    layout.message_offset =
        layout.palette_offset + platform::dac_bytes + (window ? std::uint32_t(window_table_bytes) : 0);
    layout.crc_offset = layout.message_offset + layout.message_bytes;
    layout.block_bytes = layout.crc_offset + 4;
    return layout;
}

inline constexpr BlockLayout block_v1 = make_layout(1);
inline constexpr BlockLayout block_v2 = make_layout(2);
inline constexpr std::uint16_t newest_advert_version = 2;
static_assert(block_v1.block_bytes == 33288 && block_v2.block_bytes == 34772);

// Every program that carries a block in its data (the desktop programs,
// phosphor.wasm) gives it a slot of the largest block's size: the block,
// then 0 bytes to the slot's end, so that a block of any version can take
// its place.
inline constexpr std::size_t advert_slot_bytes = block_v2.block_bytes;

// The layout of a version this program reads, or null.
constexpr const BlockLayout* layout_of(std::uint16_t version) {
    return version == 1 ? &block_v1 : version == 2 ? &block_v2 : nullptr;
}

// The tables of one advert, pointing into a block or into buffers of the
// caller's; nothing is copied. A version-1 advert's window is red_window
// (assets/tint.hpp).
struct Tables {
    std::uint16_t version;
    const std::uint8_t* picture;      // picture_bytes
    const std::uint8_t* palette;      // platform::dac_bytes, the stored palette
    const std::uint8_t* window;       // window_table_bytes
    const std::uint8_t* scroll_text;  // the version's message_bytes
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
inline constexpr std::size_t packed_unpacked_size_offset = 24;  // u32, the block's size
inline constexpr std::size_t packed_crc_offset = 28;            // u32, CRC-32 of the LZ4 bytes
inline constexpr std::uint8_t packed_magic_shifted[packed_magic_bytes] = {
    'P' + 1, 'H' + 1, 'O' + 1, 'S' + 1, 'P' + 1, 'H' + 1, 'O' + 1, 'R' + 1,
    ' ' + 1, 'P' + 1, 'A' + 1, 'C' + 1, 'K' + 1, 'E' + 1, 'D' + 1, 0x1A + 1};

// The most an LZ4 block of the largest advert block can take (LZ4's own
// bound for incompressible input), and the room that unpacking it in place
// needs: the packed bytes are moved to the end of the room and unpacked from
// its start, which LZ4 allows when the room exceeds the unpacked size by a
// 256th of the packed size and 32 bytes. A version-1 block needs less of
// both.
inline constexpr std::size_t packed_max_bytes = advert_slot_bytes + advert_slot_bytes / 255 + 16;
inline constexpr std::size_t packed_room_bytes =
    packed_header_bytes + advert_slot_bytes + packed_max_bytes / 256 + 32;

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

// Writes the block of `tables` in their version (1 or 2; a version-1 block
// keeps no window): header, tables, CRC-32, then 0 bytes to the slot's end.
// Returns the block's size.
std::size_t write_block(const Tables& tables, std::uint8_t (&slot)[advert_slot_bytes]);

// The tables of a block known to be whole (the program's own, checked when
// it was built, or one open_block accepted), without checking anything.
constexpr Tables tables_of_block(const std::uint8_t* block) {
    const std::uint16_t version = read_u16(block + advert_version_offset);
    const BlockLayout& layout = version == 1 ? block_v1 : block_v2;
    return {version, block + layout.picture_offset, block + layout.palette_offset,
            version == 1 ? red_window.bytes : block + layout.window_offset, block + layout.message_offset};
}

// The size of a block known to be whole.
constexpr std::size_t block_size(const std::uint8_t* block) {
    return read_u16(block + advert_version_offset) == 1 ? block_v1.block_bytes : block_v2.block_bytes;
}

// Where the first byte of a block's magic lies in `bytes`, or `size` when
// the magic occurs nowhere. One pass over the bytes.
std::size_t find_magic(const std::uint8_t* bytes, std::size_t size, std::size_t from);

// Why a block was refused, one line, e.g. "FILE: no advert block".
struct BlockError {
    char message[256] = {};
};

// Checks the block at the start of `bytes` (`size` bytes from it): magic,
// version, the zero fields and the sizes of its version, CRC-32, but not the
// rules. On success `tables` points into
// the bytes; on failure `tables` is left alone and `error` says why.
bool open_block(const std::uint8_t* bytes, std::size_t size, const char* file, Tables& tables,
                BlockError& error);

// Finds the advert block in the bytes of any file (an executable of ours or
// a .advert file) and reads it: open_block, then the rules of its version
// (rules.hpp: a version-1 block keeps the built-in advert's, a version-2
// block a made advert's); the line names the first broken rule and how many
// more there are.
// Stray copies of the magic are passed over; when no candidate opens, the
// first one's fault is reported, or "no advert block". On failure `tables`
// is left alone. Linear in `size`: at most `advert_crc_candidates` whole
// candidates have their CRC-32 computed.
inline constexpr int advert_crc_candidates = 8;
bool read_block(const std::uint8_t* bytes, std::size_t size, const char* file, Tables& tables,
                BlockError& error);

// The packed form found in a file: where its header starts, its LZ4 bytes
// and the size of the block they unpack into.
struct PackedBlock {
    std::size_t offset;
    const std::uint8_t* data;
    std::uint32_t size;
    std::uint32_t unpacked;
};

// Whether a packed header's unpacked size is that of a block of a version
// this program reads.
constexpr bool is_block_size(std::uint32_t size) {
    return size == block_v1.block_bytes || size == block_v2.block_bytes;
}

// Where the first byte of the packed form's magic lies in `bytes`, or
// `size` when it occurs nowhere; as find_magic.
std::size_t find_packed_magic(const std::uint8_t* bytes, std::size_t size, std::size_t from);

// Checks the packed form's header at the start of `bytes` (`size` bytes
// from it): magic, version, the zero field, sizes (a block of either
// version), that the packed bytes are there, and their CRC-32; the block
// inside is checked once unpacked (open_block or read_block). The DOS
// programs check theirs with it, so that they refuse exactly the headers
// that every other reader refuses.
bool open_packed(const std::uint8_t* bytes, std::size_t size, const char* file, PackedBlock& packed,
                 BlockError& error);

// Finds the packed form in the bytes of a file (a DOS program of ours)
// where DOS finds it: the programs keep both magics only shifted, so the
// first copy of either magic in the file is what lies just behind the
// program. That must be the packed form's, whole (open_packed); anything
// after it is never read, by DOS nor here.
bool find_packed(const std::uint8_t* bytes, std::size_t size, const char* file, PackedBlock& packed,
                 BlockError& error);

// The slot the host and web programs carry in their data, the built-in
// version-1 block and then 0 bytes, written by phosphor-embed at build time
// (the DOS programs carry the packed form). A tool may have put another
// block into it.
alignas(16) extern const std::uint8_t builtin_block[advert_slot_bytes];

}  // namespace assets
