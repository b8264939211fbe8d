/*
 * Packs a block with LZ4 HC straight into its final place behind the header, then fills in the
 * header, whose size and CRC fields depend on the packed bytes.
 */
#include "host/advert/pack_block.hpp"

#include <lz4.h>
#include <lz4hc.h>

#include "assets/crc32.hpp"

namespace advert {

// Holds the plain number in pack_block.hpp to LZ4's own constant, so the build stops if they
// differ.
static_assert(lz4_level == LZ4HC_CLEVEL_OPT_MIN);

std::vector<std::uint8_t> pack_block(std::span<const std::uint8_t> block) {
    std::vector<std::uint8_t> packed(assets::packed_header_bytes + assets::packed_max_bytes);
    std::uint8_t* data = packed.data() + assets::packed_header_bytes;
    const int size =
        LZ4_compress_HC(reinterpret_cast<const char*>(block.data()), reinterpret_cast<char*>(data),
                        int(block.size()), int(assets::packed_max_bytes), lz4_level);
    // Shrinking does not reallocate, so `data` still points at the packed bytes when the CRC is
    // taken.
    packed.resize(assets::packed_header_bytes + std::size_t(size));
    std::uint8_t* header = packed.data();
    for (std::size_t i = 0; i < assets::packed_magic_bytes; ++i)
        header[i] = std::uint8_t(assets::packed_magic_shifted[i] - assets::magic_shift);
    assets::write_u16(header + assets::packed_version_offset, assets::packed_version);
    assets::write_u16(header + assets::packed_version_offset + 2, 0);
    assets::write_u32(header + assets::packed_size_offset, std::uint32_t(size));
    assets::write_u32(header + assets::packed_unpacked_size_offset, std::uint32_t(block.size()));
    // The CRC covers the packed bytes, not the block they unpack to.
    assets::write_u32(header + assets::packed_crc_offset, assets::crc32(data, std::size_t(size)));
    return packed;
}

}  // namespace advert
