/*
 * Reads an advert's block out of a file's bytes and puts another in its place. Reading picks one
 * of two paths, the plain block or the LZ4-packed form, and does not try the other after a fault;
 * both paths check the block with read_block before the caller's copy is touched. Replacing finds
 * the old block by the same finders, so a program that holds none is refused unchanged. The paths
 * lean on one invariant: a Block's bytes past its size are 0.
 */
#include "host/advert/advert_file.hpp"

#include <lz4.h>

#include <algorithm>
#include <cstring>

#include "assets/bounded_text.hpp"
#include "assets/crc32.hpp"
#include "host/advert/pack_block.hpp"

namespace advert {

namespace {

// Where the block that `tables` points into starts in `bytes`.
std::size_t offset_of(const std::uint8_t* bytes, const assets::Tables& tables) {
    const assets::BlockLayout& layout = tables.version == 1 ? assets::block_v1 : assets::block_v2;
    // The tables point into the bytes themselves, so the picture's address less its place in that
    // version's layout gives the block's start.
    return std::size_t(tables.picture - bytes) - layout.picture_offset;
}

// The bytes must start a block already checked, since its own header gives the length copied. The
// rest of the slot keeps the zeros Block starts with.
Block block_at(const std::uint8_t* bytes) {
    Block block;
    block.size = assets::block_size(bytes);
    std::memcpy(block.bytes.data(), bytes, block.size);
    return block;
}

// A file DOS runs as a program: NAME.COM, in any case.
bool named_as_dos_program(const std::string& file) {
    const std::size_t dot = file.rfind('.');
    // The four characters are the dot and three letters: INTRO.COM has 9 characters and its last
    // dot at 5, and 9 - 5 = 4.
    if (dot == std::string::npos || file.size() - dot != 4) return false;
    std::string extension = file.substr(dot + 1);
    for (char& c : extension) c = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    return extension == "COM";
}

// The first copy of either magic is the packed form's: the file is a DOS
// program, whose plain block (if one lies behind the packed one) DOS never
// reads.
bool packed_comes_first(const std::uint8_t* bytes, std::size_t size) {
    const std::size_t packed = assets::find_packed_magic(bytes, size, 0);
    // The plain magic is sought only in the bytes before the packed one, so a result equal to that
    // bound means none precedes it.
    return packed < size && assets::find_magic(bytes, packed, 0) == packed;
}

}  // namespace

bool read_advert(const std::uint8_t* bytes, std::size_t size, const std::string& file, Block& block,
                 std::string& error) {
    assets::Tables tables;
    // A DOS program gives exactly what DOS plays: the packed form where the
    // program reads it, or nothing.
    if (!named_as_dos_program(file) && !packed_comes_first(bytes, size)) {
        assets::BlockError plain;
        // A fault here is final: a damaged plain block ahead of a packed form is reported, not
        // passed over.
        if (!assets::read_block(bytes, size, file.c_str(), tables, plain)) {
            error = plain.message;
            return false;
        }
        block = block_at(bytes + offset_of(bytes, tables));
        return true;
    }
    assets::PackedBlock packed;
    assets::BlockError packed_error;
    if (!assets::find_packed(bytes, size, file.c_str(), packed, packed_error)) {
        error = packed_error.message;
        return false;
    }
    Block unpacked;
    // LZ4 is given packed.unpacked as the room it may fill, so that number must not exceed the
    // slot-sized array.
    const int length = LZ4_decompress_safe(reinterpret_cast<const char*>(packed.data),
                                           reinterpret_cast<char*>(unpacked.bytes.data()), int(packed.size),
                                           int(packed.unpacked));
    // LZ4 returns a negative number for malformed input and the bytes written otherwise, so this
    // one test catches both damage and a short result.
    if (length != int(packed.unpacked)) {
        char line[sizeof assets::BlockError::message];
        assets::BoundedText(line, sizeof line)
            .text(file.c_str())
            .text(": damaged packed advert block: it does not unpack into ")
            .number(packed.unpacked)
            .text(" bytes");
        error = line;
        return false;
    }
    assets::BlockError inner;
    if (!assets::read_block(unpacked.bytes.data(), packed.unpacked, file.c_str(), tables, inner)) {
        error = inner.message;
        return false;
    }
    // read_block searches for a block, so it could accept one that starts later or ends early.
    // Equal sizes and equal picture pointers show that the block starts at byte 0 and fills the
    // unpacked bytes.
    if (assets::block_size(unpacked.bytes.data()) != packed.unpacked ||
        tables.picture != unpacked.tables().picture) {
        char line[sizeof assets::BlockError::message];
        assets::BoundedText(line, sizeof line)
            .text(file.c_str())
            .text(": damaged packed advert block: it unpacks into ")
            .number(packed.unpacked)
            .text(" bytes that are not one whole block");
        error = line;
        return false;
    }
    unpacked.size = packed.unpacked;
    block = unpacked;
    return true;
}

std::string too_large(const std::string& file, std::size_t limit, const char* more_than) {
    char megabytes[12];
    // A shift by 20 turns bytes into whole megabytes: 16 << 20 gives 16. A limit that is not a
    // whole number would be rounded down.
    assets::BoundedText(megabytes, sizeof megabytes).number(std::uint32_t(limit >> 20));
    return file + ": larger than " + megabytes + " MB, more than " + more_than;
}

bool replace_packed(std::vector<std::uint8_t>& program, const Block& block, const std::string& file,
                    std::string& error) {
    assets::PackedBlock packed;
    assets::BlockError fault;
    if (!assets::find_packed(program.data(), program.size(), file.c_str(), packed, fault)) {
        error = fault.message;
        return false;
    }
    const std::vector<std::uint8_t> form = pack_block({block.bytes.data(), block.size});
    // Everything from the packed header to the file's end goes, so the new form may be longer or
    // shorter than the old.
    program.resize(packed.offset);
    program.insert(program.end(), form.begin(), form.end());
    return true;
}

bool replace_block(std::vector<std::uint8_t>& program, const Block& block, const std::string& file,
                   std::string& error) {
    assets::Tables tables;
    assets::BlockError fault;
    if (!assets::read_block(program.data(), program.size(), file.c_str(), tables, fault)) {
        error = fault.message;
        return false;
    }
    const std::size_t at = offset_of(program.data(), tables);
    const std::size_t old_size = assets::block_size(program.data() + at);
    // A block that ends where the file ends needs no slot, so the file may change its length.
    if (at + old_size == program.size()) {
        // A .advert file: the block is the whole of it.
        program.resize(at);
        program.insert(program.end(), block.bytes.begin(), block.bytes.begin() + std::ptrdiff_t(block.size));
        return true;
    }
    // A program's slot: the block, then 0 bytes to the largest block's size.
    const bool slot = program.size() - at >= assets::advert_slot_bytes &&
                      std::all_of(program.begin() + std::ptrdiff_t(at + old_size),
                                  program.begin() + std::ptrdiff_t(at + assets::advert_slot_bytes),
                                  [](std::uint8_t byte) { return byte == 0; });
    // The length is tested before the zeros are, which keeps the scan inside the program. A byte
    // other than 0 there may belong to the program's other data, which the copy below would
    // overwrite.
    if (!slot) {
        char line[sizeof assets::BlockError::message];
        assets::BoundedText(line, sizeof line)
            .text(file.c_str())
            .text(": the advert block at offset ")
            .number(at)
            .text(" has no slot of ")
            .number(assets::advert_slot_bytes)
            .text(" bytes for another block (0 bytes after it)");
        error = line;
        return false;
    }
    // The whole slot is copied, zero tail included, so a shorter block leaves nothing of a longer
    // one behind and the slot passes the zero test next time.
    std::memcpy(program.data() + at, block.bytes.data(), assets::advert_slot_bytes);
    return true;
}

Block builtin_advert() { return block_at(assets::builtin_block); }

Block block_of(const assets::Tables& tables) {
    Block block;
    std::uint8_t slot[assets::advert_slot_bytes];
    block.size = assets::write_block(tables, slot);
    std::memcpy(block.bytes.data(), slot, sizeof slot);
    return block;
}

}  // namespace advert
