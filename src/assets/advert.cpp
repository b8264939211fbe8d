/*
 * Writes advert blocks and finds and checks them, plain or packed, in a buffer of bytes. A plain
 * block passes its magic, then its header, then its CRC; read_block goes on to the advert's rules,
 * while open_block stops at the CRC. Packed blocks get the same kind of checks on their own
 * header, but are not unpacked here. Each check relies on the earlier ones having proved that
 * enough bytes are there, so their order matters. Faults are worded into the caller's BlockError,
 * prefixed with the file's name.
 */
#include "assets/advert.hpp"

#include "assets/bounded_text.hpp"
#include "assets/crc32.hpp"
#include "assets/rules.hpp"

namespace assets {

// Added to bytes being compared and taken off when a block is written. Were it const, the compiler
// could work out the plain magic in advance and place it in the program, where find_packed counts
// on there being none.
std::uint8_t magic_shift = 1;

namespace {

// The line of `error`, or none when it is null.
BoundedText start_error(BlockError* error, const char* file) {
    // A null error gives a text of no capacity, so the checks can word their faults the same way
    // whether or not anyone wants them.
    BoundedText line = error ? BoundedText(error->message, sizeof error->message) : BoundedText(nullptr, 0);
    line.text(file).text(": ");
    return line;
}

// One size field of the header: the name used in faults, where the field lies, and the only value
// accepted. 0 bytes means that the size depends on the version and is taken from the layout.
struct TableSize {
    const char* name;
    std::size_t offset;  // of its size field
    std::uint32_t bytes;
};
// The order matters: version 1 uses the first three rows, version 2 all four, as counted by
// tables_of_version.
constexpr TableSize table_sizes[] = {
    {"picture", advert_sizes_offset, picture_bytes},
    {"palette", advert_sizes_offset + 4, platform::dac_bytes},
    {"message", advert_sizes_offset + 8, 0},                         // the version's
    {"window table", advert_sizes_offset + 12, window_table_bytes},  // version 2 only
};
constexpr int tables_of_version(std::uint16_t version) { return version == 1 ? 3 : 4; }
constexpr std::uint32_t table_bytes(const TableSize& table, const BlockLayout& layout) {
    return table.bytes != 0 ? table.bytes : layout.message_bytes;
}
// Version 2's header ends in reserved bytes, after the four sizes.
constexpr std::size_t header_reserved_offset = advert_sizes_offset + 16;

// Both magics are 16 bytes, kept shifted (advert.hpp).
static_assert(advert_magic_bytes == packed_magic_bytes, "one search finds either magic");
using ShiftedMagic = std::uint8_t[advert_magic_bytes];

// The cast brings the sum back to a byte, so FFh plus 1 compares as 00h. The caller must make sure
// that 16 bytes can be read.
bool magic_at(const std::uint8_t* bytes, const ShiftedMagic& shifted) {
    for (std::size_t i = 0; i < advert_magic_bytes; ++i) {
        if (std::uint8_t(bytes[i] + magic_shift) != shifted[i]) return false;
    }
    return true;
}

bool is_magic_at(const std::uint8_t* bytes) { return magic_at(bytes, advert_magic_shifted); }

// At most 16 comparisons at each position: linear in the size.
std::size_t find_shifted(const std::uint8_t* bytes, std::size_t size, std::size_t from,
                         const ShiftedMagic& shifted) {
    // Returning size means not found, here and in both public searches.
    if (size < advert_magic_bytes) return size;
    // Written as a sum because the last start that fits is size - 16: with 20 bytes, positions 0
    // to 4 are tried.
    for (std::size_t i = from; i + advert_magic_bytes <= size; ++i) {
        if (magic_at(bytes + i, shifted)) return i;
    }
    return size;
}

void cut_short(std::size_t size, std::uint32_t whole, const char* file, BlockError* error) {
    BoundedText line = start_error(error, file);
    line.text("damaged advert block: cut short at ").number(size);
    // 0 stands for a block whose full length is not known yet, because its version could not be
    // read.
    if (whole == 0)
        line.text(" bytes, inside its header");
    else
        line.text(" of ").number(whole).text(" bytes");
}

// The header's fields, all but the CRC; its layout, or null with the fault.
const BlockLayout* check_header(const std::uint8_t* bytes, std::size_t size, const char* file,
                                BlockError* error) {
    // The version lies before the size fields, so this much is needed to read it; only the version
    // tells how long the rest of the header is.
    if (size < advert_sizes_offset) {
        cut_short(size, 0, file, error);
        return nullptr;
    }
    const std::uint16_t version = read_u16(bytes + advert_version_offset);
    const BlockLayout* const layout = layout_of(version);
    if (layout == nullptr) {
        start_error(error, file)
            .text("unknown advert version ")
            .number(version)
            .text(" (this program reads versions 1 and ")
            .number(newest_advert_version)
            .text(")");
        return nullptr;
    }
    // Now the layout is known, so the fault can name the block's full length even though the
    // header itself is incomplete.
    if (size < layout->header_bytes) {
        cut_short(size, layout->block_bytes, file, error);
        return nullptr;
    }
    const std::uint16_t reserved = read_u16(bytes + advert_version_offset + 2);
    if (reserved != 0) {
        start_error(error, file)
            .text("damaged advert block: the field after the version is ")
            .number(reserved)
            .text(", not 0");
        return nullptr;
    }
    for (int t = 0; t < tables_of_version(version); ++t) {
        const TableSize& table = table_sizes[t];
        const std::uint32_t stated = read_u32(bytes + table.offset);
        // The stated sizes are only compared, never used as lengths or offsets. Those come from
        // the layout, so a wrong field cannot lead a read out of the block.
        if (stated != table_bytes(table, *layout)) {
            start_error(error, file)
                .text("damaged advert block: the ")
                .text(table.name)
                .text(" is said to be ")
                .number(stated)
                .text(" bytes, not ")
                .number(table_bytes(table, *layout));
            return nullptr;
        }
    }
    // Does nothing for a layout whose header ends at or before this offset.
    for (std::size_t at = header_reserved_offset; at < layout->header_bytes; ++at) {
        if (bytes[at] == 0) continue;
        start_error(error, file)
            .text("damaged advert block: the header's reserved bytes ")
            .number(header_reserved_offset)
            .text("-")
            .number(layout->header_bytes - 1)
            .text(" must be 0, byte ")
            .number(std::uint32_t(at))
            .text(" is ")
            .number(bytes[at]);
        return nullptr;
    }
    // Left until last so that a wrong field in a complete header is reported in preference to the
    // missing end. Passing it means that the CRC and all tables lie within size.
    if (size < layout->block_bytes) {
        cut_short(size, layout->block_bytes, file, error);
        return nullptr;
    }
    return layout;
}

bool check_crc(const std::uint8_t* bytes, const BlockLayout& layout, const char* file, BlockError* error) {
    // Covers everything in front of the CRC field, header included. The caller must have run
    // check_header first, since no size is checked here.
    const std::uint32_t computed = crc32(bytes, layout.crc_offset);
    const std::uint32_t stored = read_u32(bytes + layout.crc_offset);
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
    // Room for one diagnostic only, while the count goes on for all faults. With three faults the
    // message words the first and adds (and 2 more faults).
    Diagnostic first;
    Faults faults(&first, 1);
    advert_faults(tables, faults);
    if (faults.count() == 0) return true;
    const std::size_t length = format_diagnostic(file, first, error.message, sizeof error.message);
    if (faults.count() > 1) {
        BoundedText more(error.message + length, sizeof error.message - length);
        more.text(" (and ")
            .number(std::uint32_t(faults.count() - 1))
            .text(faults.count() == 2 ? " more fault)" : " more faults)");
    }
    return false;
}

}  // namespace

// The caller passes the whole slot whatever the version; the result is the number of bytes that
// belong to the block.
std::size_t write_block(const Tables& tables, std::uint8_t (&slot)[advert_slot_bytes]) {
    // Every version other than 1 is written in the version 2 layout, and the version field comes
    // from the layout, not from the tables.
    const BlockLayout& layout = tables.version == 1 ? block_v1 : block_v2;
    // Clears the fields not written below, such as the reserved ones, which check_header requires
    // to be 0, as well as what follows the block in the slot.
    __builtin_memset(slot, 0, sizeof slot);
    for (std::size_t i = 0; i < advert_magic_bytes; ++i)
        slot[i] = std::uint8_t(advert_magic_shifted[i] - magic_shift);
    write_u16(slot + advert_version_offset, layout.version);
    for (int t = 0; t < tables_of_version(layout.version); ++t)
        write_u32(slot + table_sizes[t].offset, table_bytes(table_sizes[t], layout));
    __builtin_memcpy(slot + layout.picture_offset, tables.picture, picture_bytes);
    __builtin_memcpy(slot + layout.palette_offset, tables.palette, platform::dac_bytes);
    // An offset of 0 marks a layout without a window table, since offset 0 is where the magic
    // stands.
    if (layout.window_offset != 0)
        __builtin_memcpy(slot + layout.window_offset, tables.window, window_table_bytes);
    __builtin_memcpy(slot + layout.message_offset, tables.scroll_text, layout.message_bytes);
    // Must stay last: a byte before the CRC changed after this would make check_crc refuse the
    // block.
    write_u32(slot + layout.crc_offset, crc32(slot, layout.crc_offset));
    return layout.block_bytes;
}

std::size_t find_magic(const std::uint8_t* bytes, std::size_t size, std::size_t from) {
    return find_shifted(bytes, size, from, advert_magic_shifted);
}

// The block must begin at the first byte; nothing is searched. tables is set only on success, and
// the advert's rules are not checked here, unlike in read_block.
bool open_block(const std::uint8_t* bytes, std::size_t size, const char* file, Tables& tables,
                BlockError& error) {
    // The size is tested first so that the comparison cannot read past the end.
    if (size < advert_magic_bytes || !is_magic_at(bytes)) {
        start_error(&error, file).text("no advert block");
        return false;
    }
    const BlockLayout* const layout = check_header(bytes, size, file, &error);
    if (layout == nullptr || !check_crc(bytes, *layout, file, &error)) return false;
    tables = tables_of_block(bytes);
    return true;
}

namespace {

bool is_packed_magic_at(const std::uint8_t* bytes) { return magic_at(bytes, packed_magic_shifted); }

// Expects the magic to have been checked. Tells the header's faults from the first field to the
// last, then the data's.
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
    // Only the sizes of the two known plain layouts are accepted, so whoever unpacks the block has
    // a length known in advance.
    if (!is_block_size(unpacked)) {
        start_error(error, file)
            .text("damaged packed advert block: it says it unpacks into ")
            .number(unpacked)
            .text(" bytes, not ")
            .number(block_v1.block_bytes)
            .text(" or ")
            .number(block_v2.block_bytes);
        return false;
    }
    // Tested before the size of the file, so an absurd length is reported as such and not as a
    // file cut short.
    if (packed > packed_max_bytes) {
        start_error(error, file)
            .text("damaged packed advert block: it says ")
            .number(packed)
            .text(" packed bytes, more than LZ4 makes of a block (")
            .number(packed_max_bytes)
            .text(")");
        return false;
    }
    // Subtracting is sound because size was found to hold the header above; adding the header to
    // packed could wrap where size_t has 32 bits.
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
    // This CRC covers the packed data alone, not the header, whose fields were each checked above.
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

// Like open_block, looks only at the first byte's position. Bytes after the packed data are
// allowed and ignored.
bool open_packed(const std::uint8_t* bytes, std::size_t size, const char* file, PackedBlock& packed,
                 BlockError& error) {
    if (size < packed_magic_bytes || !is_packed_magic_at(bytes)) {
        start_error(&error, file).text("no packed advert block");
        return false;
    }
    if (!check_packed(bytes, size, file, true, &error)) return false;
    // The data pointer leads into the caller's bytes, so that buffer must outlive packed. The
    // offset is relative to bytes, hence 0 here; find_packed puts in the real one.
    packed = {0, bytes + packed_header_bytes, read_u32(bytes + packed_size_offset),
              read_u32(bytes + packed_unpacked_size_offset)};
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
    // Searches only the bytes in front of the packed magic, so a result equal to at means none. A
    // plain block behind the packed one is not looked for.
    const std::size_t plain = find_magic(bytes, at, 0);
    if (plain < at) {
        start_error(&error, file)
            .text("an advert block at offset ")
            .number(std::uint32_t(plain))
            .text(" lies in front of the packed one, where DOS reads the packed one");
        return false;
    }
    // A fault at the first packed magic is final; no later one is tried.
    if (!open_packed(bytes + at, size - at, file, packed, error)) return false;
    packed.offset = at;
    return true;
}

// Takes the first block whose header and CRC hold, passing over false matches. With a magic at 100
// followed by an unknown version and a sound block at 5000, the first fault is noted, the search
// resumes at 101 and the block at 5000 is used. tables stays untouched unless the result is true.
bool read_block(const std::uint8_t* bytes, std::size_t size, const char* file, Tables& tables,
                BlockError& error) {
    bool fault_kept = false;
    // Each CRC runs over a whole block, so their number is limited; otherwise many good headers
    // with bad data would make the time grow far faster than the file.
    int crc_checks = 0;
    for (std::size_t at = find_magic(bytes, size, 0); at < size; at = find_magic(bytes, size, at + 1)) {
        // Only the first fault is put into words, so that a file full of
        // copies of the magic costs hardly more than the search.
        BlockError* const describe = fault_kept ? nullptr : &error;
        const BlockLayout* const layout = check_header(bytes + at, size - at, file, describe);
        if (layout == nullptr) {
            fault_kept = true;
            continue;
        }
        // By now every counted check has failed and left its fault, so the remaining magics can
        // only end in that first fault.
        if (crc_checks == advert_crc_candidates) continue;
        ++crc_checks;
        if (!check_crc(bytes + at, *layout, file, describe)) {
            fault_kept = true;
            continue;
        }
        const Tables found = tables_of_block(bytes + at);
        // A block with a good CRC is taken as the one meant, so a broken rule ends the search. Its
        // message replaces any fault kept from an earlier magic.
        if (!check_rules(found, file, error)) return false;
        tables = found;
        return true;
    }
    // Reached with nothing kept only if no magic was found at all; otherwise error already holds
    // the first fault.
    if (!fault_kept) start_error(&error, file).text("no advert block");
    return false;
}

}  // namespace assets
