#include "assets/advert.hpp"

#include "assets/bounded_text.hpp"
#include "assets/crc32.hpp"

namespace assets {

std::uint8_t magic_shift = 1;

namespace {

// The line of `error`, or none when it is null.
BoundedText start_error(BlockError* error, const char* file) {
    BoundedText line = error ? BoundedText(error->message, sizeof error->message) : BoundedText(nullptr, 0);
    line.text(file).text(": ");
    return line;
}

struct TableSize {
    const char* name;
    std::size_t offset;  // of its size field
    std::uint32_t bytes;
};
constexpr TableSize table_sizes[] = {
    {"picture", advert_sizes_offset, picture_bytes},
    {"palette", advert_sizes_offset + 4, platform::dac_bytes},
    {"message", advert_sizes_offset + 8, scroll_text_bytes},
};

// Both magics are 16 bytes, kept shifted (advert.hpp).
static_assert(advert_magic_bytes == packed_magic_bytes, "one search finds either magic");
using ShiftedMagic = std::uint8_t[advert_magic_bytes];

bool magic_at(const std::uint8_t* bytes, const ShiftedMagic& shifted) {
    for (std::size_t i = 0; i < advert_magic_bytes; ++i) {
        if (std::uint8_t(bytes[i] + magic_shift) != shifted[i]) return false;
    }
    return true;
}

bool is_magic_at(const std::uint8_t* bytes) { return magic_at(bytes, advert_magic_shifted); }

// At most 16 comparisons at each position: linear in the size.
std::size_t find_shifted(const std::uint8_t* bytes, std::size_t size, std::size_t from, const ShiftedMagic& shifted) {
    if (size < advert_magic_bytes) return size;
    for (std::size_t i = from; i + advert_magic_bytes <= size; ++i) {
        if (magic_at(bytes + i, shifted)) return i;
    }
    return size;
}

void cut_short(std::size_t size, const char* file, BlockError* error) {
    start_error(error, file)
        .text("damaged advert block: cut short at ")
        .number(std::uint32_t(size))
        .text(" of ")
        .number(advert_block_bytes)
        .text(" bytes");
}

// The header's fields, all but the CRC; false with the fault otherwise.
bool check_header(const std::uint8_t* bytes, std::size_t size, const char* file, BlockError* error) {
    if (size < advert_header_bytes) {
        cut_short(size, file, error);
        return false;
    }
    const std::uint16_t version = read_u16(bytes + advert_version_offset);
    if (version != advert_version) {
        start_error(error, file)
            .text("unknown advert version ")
            .number(version)
            .text(" (this program reads version ")
            .number(advert_version)
            .text(")");
        return false;
    }
    const std::uint16_t reserved = read_u16(bytes + advert_version_offset + 2);
    if (reserved != 0) {
        start_error(error, file)
            .text("damaged advert block: the field after the version is ")
            .number(reserved)
            .text(", not 0");
        return false;
    }
    for (const TableSize& table : table_sizes) {
        const std::uint32_t stated = read_u32(bytes + table.offset);
        if (stated != table.bytes) {
            start_error(error, file)
                .text("damaged advert block: the ")
                .text(table.name)
                .text(" is said to be ")
                .number(stated)
                .text(" bytes, not ")
                .number(table.bytes);
            return false;
        }
    }
    if (size < advert_block_bytes) {
        cut_short(size, file, error);
        return false;
    }
    return true;
}

bool check_crc(const std::uint8_t* bytes, const char* file, BlockError* error) {
    const std::uint32_t computed = crc32(bytes, advert_crc_offset);
    const std::uint32_t stored = read_u32(bytes + advert_crc_offset);
    if (computed == stored) return true;
    start_error(error, file)
        .text("damaged advert block: its CRC-32 is ")
        .hex(computed)
        .text("h, the block says ")
        .hex(stored)
        .text("h");
    return false;
}

bool check_rules(const Tables& tables, const char* file, BlockError& error) {
    Diagnostic diagnostic;
    const bool kept = check_picture(tables.picture, diagnostic) &&
                      check_palette(tables.palette, diagnostic) &&
                      check_scroll_text(tables.scroll_text, diagnostic);
    if (!kept) format_diagnostic(file, diagnostic, error.message, sizeof error.message);
    return kept;
}

}  // namespace

void write_block(const Tables& tables, std::uint8_t (&block)[advert_block_bytes]) {
    for (std::size_t i = 0; i < advert_magic_bytes; ++i)
        block[i] = std::uint8_t(advert_magic_shifted[i] - magic_shift);
    write_u16(block + advert_version_offset, advert_version);
    write_u16(block + advert_version_offset + 2, 0);
    for (const TableSize& table : table_sizes) write_u32(block + table.offset, table.bytes);
    __builtin_memcpy(block + advert_picture_offset, tables.picture, picture_bytes);
    __builtin_memcpy(block + advert_palette_offset, tables.palette, platform::dac_bytes);
    __builtin_memcpy(block + advert_message_offset, tables.scroll_text, scroll_text_bytes);
    write_u32(block + advert_crc_offset, crc32(block, advert_crc_offset));
}

std::size_t find_magic(const std::uint8_t* bytes, std::size_t size, std::size_t from) {
    return find_shifted(bytes, size, from, advert_magic_shifted);
}

bool open_block(const std::uint8_t* bytes, std::size_t size, const char* file, Tables& tables,
                BlockError& error) {
    if (size < advert_magic_bytes || !is_magic_at(bytes)) {
        start_error(&error, file).text("no advert block");
        return false;
    }
    if (!check_header(bytes, size, file, &error) || !check_crc(bytes, file, &error)) return false;
    tables = tables_of_block(bytes);
    return true;
}

namespace {

bool is_packed_magic_at(const std::uint8_t* bytes) { return magic_at(bytes, packed_magic_shifted); }

bool check_packed(const std::uint8_t* bytes, std::size_t size, const char* file, bool check_crc,
                  BlockError* error) {
    if (size < packed_header_bytes) {
        start_error(error, file).text("damaged packed advert block: cut short in its header");
        return false;
    }
    const std::uint16_t version = read_u16(bytes + packed_version_offset);
    if (version != packed_version) {
        start_error(error, file).text("unknown packed advert version ").number(version);
        return false;
    }
    const std::uint16_t reserved = read_u16(bytes + packed_version_offset + 2);
    if (reserved != 0) {
        start_error(error, file)
            .text("damaged packed advert block: the field after the version is ")
            .number(reserved)
            .text(", not 0");
        return false;
    }
    const std::uint32_t packed = read_u32(bytes + packed_size_offset),
                        unpacked = read_u32(bytes + packed_unpacked_size_offset);
    if (unpacked != advert_block_bytes) {
        start_error(error, file)
            .text("damaged packed advert block: it says it unpacks into ")
            .number(unpacked)
            .text(" bytes, not ")
            .number(advert_block_bytes);
        return false;
    }
    if (packed > packed_max_bytes) {
        start_error(error, file)
            .text("damaged packed advert block: it says ")
            .number(packed)
            .text(" packed bytes, more than LZ4 makes of a block (")
            .number(packed_max_bytes)
            .text(")");
        return false;
    }
    if (size - packed_header_bytes < packed) {
        start_error(error, file)
            .text("damaged packed advert block: cut short at ")
            .number(std::uint32_t(size - packed_header_bytes))
            .text(" of ")
            .number(packed)
            .text(" packed bytes");
        return false;
    }
    if (!check_crc) return true;
    const std::uint32_t computed = crc32(bytes + packed_header_bytes, packed),
                        stored = read_u32(bytes + packed_crc_offset);
    if (computed == stored) return true;
    start_error(error, file)
        .text("damaged packed advert block: its CRC-32 is ")
        .hex(computed)
        .text("h, the header says ")
        .hex(stored)
        .text("h");
    return false;
}

}  // namespace

std::size_t find_packed_magic(const std::uint8_t* bytes, std::size_t size, std::size_t from) {
    return find_shifted(bytes, size, from, packed_magic_shifted);
}

bool open_packed(const std::uint8_t* bytes, std::size_t size, const char* file, PackedBlock& packed,
                 BlockError& error) {
    if (size < packed_magic_bytes || !is_packed_magic_at(bytes)) {
        start_error(&error, file).text("no packed advert block");
        return false;
    }
    if (!check_packed(bytes, size, file, true, &error)) return false;
    packed = {0, bytes + packed_header_bytes, read_u32(bytes + packed_size_offset)};
    return true;
}

bool find_packed(const std::uint8_t* bytes, std::size_t size, const char* file, PackedBlock& packed,
                 BlockError& error) {
    // The program holds neither magic, so the first one in the file is
    // where DOS reads, just behind the program.
    const std::size_t at = find_packed_magic(bytes, size, 0);
    if (at == size) {
        start_error(&error, file).text("no packed advert block");
        return false;
    }
    const std::size_t plain = find_magic(bytes, at, 0);
    if (plain < at) {
        start_error(&error, file)
            .text("an advert block at offset ")
            .number(std::uint32_t(plain))
            .text(" lies in front of the packed one, where DOS reads the packed one");
        return false;
    }
    if (!open_packed(bytes + at, size - at, file, packed, error)) return false;
    packed.offset = at;
    return true;
}

bool read_block(const std::uint8_t* bytes, std::size_t size, const char* file, Tables& tables,
                BlockError& error) {
    bool fault_kept = false;
    int crc_checks = 0;
    for (std::size_t at = find_magic(bytes, size, 0); at < size; at = find_magic(bytes, size, at + 1)) {
        // Only the first fault is put into words, so that a file full of
        // copies of the magic costs hardly more than the search.
        BlockError* const describe = fault_kept ? nullptr : &error;
        if (!check_header(bytes + at, size - at, file, describe)) {
            fault_kept = true;
            continue;
        }
        if (crc_checks == advert_crc_candidates) continue;
        ++crc_checks;
        if (!check_crc(bytes + at, file, describe)) {
            fault_kept = true;
            continue;
        }
        const Tables found = tables_of_block(bytes + at);
        if (!check_rules(found, file, error)) return false;
        tables = found;
        return true;
    }
    if (!fault_kept) start_error(&error, file).text("no advert block");
    return false;
}

}  // namespace assets
