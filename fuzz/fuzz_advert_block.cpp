// The bytes of any file, as a stranger may pass one around: an executable of
// ours, a .advert file, a DOS program with its packed block, or anything;
// read_advert, which the player and the capture tool play, reads either form,
// and the DOS program's own check of its header takes exactly what
// find_packed takes.
// read_block either hands out tables inside one whole block of the file, of
// either version, that keep every rule of their version and that
// write_block gives back byte for byte, or refuses the file with one line
// and leaves the tables alone. find_packed finds the
// packed form only whole, and the DOS program's unpacking in place, from the
// end of its room, gives what unpacking into a buffer of its own gives.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "assets/advert.hpp"
#include "assets/crc32.hpp"
#include "assets/rules.hpp"
#include "contract.hpp"
#include "host/advert/advert_file.hpp"
#include "platforms/dos/lz4.hpp"

namespace {

using fuzz::expect;

void expect_block_error_of(const assets::BlockError& error, const char* file) {
    const std::size_t length = strnlen(error.message, sizeof error.message);
    expect(length < sizeof error.message, "the refusal is terminated");
    fuzz::expect_one_line(error.message, length, "the refusal is one non-empty line");
    const std::size_t named = std::strlen(file);
    expect(std::strncmp(error.message, file, named) == 0 && length > named + 1,
           "the refusal names the file first");
}

void expect_block_error(const assets::BlockError& error) { expect_block_error_of(error, "input:"); }

bool inside(const std::uint8_t* p, std::size_t bytes, const std::uint8_t* data, std::size_t size) {
    return p >= data && bytes <= size && std::size_t(p - data) <= size - bytes;
}

const assets::BlockLayout& layout_of(const assets::Tables& tables) {
    return tables.version == 1 ? assets::block_v1 : assets::block_v2;
}

// Accepted tables keep every rule of their version, and write_block gives
// their block back byte for byte.
void expect_whole_advert(const assets::Tables& tables, const std::uint8_t* block) {
    assets::Faults faults(nullptr, 0);
    assets::advert_faults(tables, faults);
    expect(faults.count() == 0, "an accepted advert keeps every rule of its version");
    std::uint8_t again[assets::advert_slot_bytes];
    const std::size_t size = assets::write_block(tables, again);
    expect(size == layout_of(tables).block_bytes && std::memcmp(again, block, size) == 0,
           "the accepted block is what write_block writes");
}

void read_the_block(const std::uint8_t* data, std::size_t size) {
    std::uint8_t marker[1];
    assets::Tables tables{7, marker, marker, marker, marker};
    assets::BlockError error;
    if (!assets::read_block(data, size, "input", tables, error)) {
        expect(tables.version == 7 && tables.picture == marker && tables.palette == marker &&
                   tables.window == marker && tables.scroll_text == marker,
               "a refused file hands out no table");
        expect_block_error(error);
        return;
    }
    expect(tables.version == 1 || tables.version == 2, "a block of a version this program reads");
    const assets::BlockLayout& layout = layout_of(tables);
    const std::uint8_t* block = tables.picture - layout.picture_offset;
    expect(inside(block, layout.block_bytes, data, size), "the tables lie in one whole block of the file");
    expect(
        tables.palette == block + layout.palette_offset &&
            tables.scroll_text == block + layout.message_offset &&
            tables.window == (tables.version == 1 ? assets::red_window.bytes : block + layout.window_offset),
        "the tables are those of one block");
    expect_whole_advert(tables, block);
}

// As the DOS program does at start-up: the header at the start of a room of
// packed_room_bytes, the packed bytes moved to its end and unpacked in place
// from its start; then the block opened. The room is a heap block of exactly
// that size, so that the sanitizer sees any byte past it.
void unpack_in_place(const assets::PackedBlock& packed) {
    const std::size_t room_bytes = assets::packed_room_bytes;
    std::unique_ptr<std::uint8_t[]> room(new std::uint8_t[room_bytes]);
    std::memset(room.get(), 0xEE, room_bytes);
    std::uint8_t* const in = room.get() + room_bytes - packed.size;
    std::memcpy(in, packed.data, packed.size);
    expect(assets::is_block_size(packed.unpacked), "a packed form unpacks into a block of either version");
    const bool unpacked = dos::unpack_lz4(in, packed.size, room.get(), packed.unpacked);

    std::unique_ptr<std::uint8_t[]> apart(new std::uint8_t[packed.unpacked]);
    const bool unpacked_apart = dos::unpack_lz4(packed.data, packed.size, apart.get(), packed.unpacked);
    expect(unpacked == unpacked_apart, "unpacking in place succeeds exactly when unpacking apart does");
    if (!unpacked) return;
    expect(std::memcmp(room.get(), apart.get(), packed.unpacked) == 0,
           "the output never overtakes the packed bytes it is read from");
    assets::Tables tables;
    assets::BlockError error;
    if (!assets::open_block(room.get(), packed.unpacked, "input", tables, error)) expect_block_error(error);
}

// As DOS loads the file: the bytes from the first copy of the packed
// form's magic on fill the start of the room (the rest of it holds what
// memory held before), and the program checks the header there. It must
// take exactly the headers that find_packed takes.
void check_as_dos_does(const std::uint8_t* data, std::size_t size, bool found,
                       const assets::PackedBlock& packed) {
    const std::size_t at = assets::find_packed_magic(data, size, 0);
    if (at == size || assets::find_magic(data, at, 0) < at) return;
    const std::size_t room_bytes = assets::packed_room_bytes;
    std::unique_ptr<std::uint8_t[]> room(new std::uint8_t[room_bytes]);
    std::memset(room.get(), 0xEE, room_bytes);
    const std::size_t loaded = size - at < room_bytes ? size - at : room_bytes;
    std::memcpy(room.get(), data + at, loaded);
    assets::PackedBlock in_room{0, nullptr, 0, 0};
    assets::BlockError error;
    const bool taken = assets::open_packed(room.get(), room_bytes, "advert", in_room, error);
    if (!taken) expect_block_error_of(error, "advert:");
    if (found) {
        expect(taken && in_room.size == packed.size && in_room.unpacked == packed.unpacked &&
                   std::memcmp(in_room.data, packed.data, packed.size) == 0,
               "DOS takes the packed form find_packed takes, byte for byte");
    } else if (taken) {
        expect(assets::packed_header_bytes + in_room.size > loaded,
               "DOS takes a packed form find_packed refuses only when it reads past the file's end");
    }
}

void find_the_packed_form(const std::uint8_t* data, std::size_t size) {
    assets::PackedBlock packed{0, nullptr, 0, 0};
    assets::BlockError error;
    const bool found = assets::find_packed(data, size, "input", packed, error);
    check_as_dos_does(data, size, found, packed);
    if (!found) {
        expect(packed.data == nullptr, "a refused file hands out no packed bytes");
        expect_block_error(error);
        return;
    }
    expect(packed.offset < size && packed.data == data + packed.offset + assets::packed_header_bytes,
           "the packed bytes follow their header in the file");
    expect(inside(packed.data, packed.size, data, size), "the packed bytes lie inside the file");
    expect(packed.size <= assets::packed_max_bytes, "no more packed bytes than LZ4's bound for a block");
    unpack_in_place(packed);
}

// What the player and the capture tool play: advert::read_advert hands out
// a block only whole and keeping every rule, and leaves it alone otherwise.
// Named NAME.COM, the file is read as DOS reads it whatever it holds.
void read_any_advert(const std::uint8_t* data, std::size_t size, const std::string& file) {
    advert::Block block;
    block.bytes.fill(0xA5);
    std::string error;
    if (!advert::read_advert(data, size, file, block, error)) {
        for (const std::uint8_t byte : block.bytes)
            expect(byte == 0xA5, "a refused file leaves the block alone");
        fuzz::expect_one_line(error.data(), error.size(), "the refusal is one non-empty line");
        expect(error.rfind(file + ":", 0) == 0, "the refusal names the file first");
        return;
    }
    const assets::Tables tables = block.tables();
    assets::Tables opened;
    assets::BlockError open_error;
    expect(block.size == layout_of(tables).block_bytes &&
               assets::open_block(block.bytes.data(), block.size, "input", opened, open_error),
           "an accepted advert is a whole block");
    for (std::size_t k = block.size; k < block.bytes.size(); ++k)
        expect(block.bytes[k] == 0, "an accepted advert's slot is 0 after its block");
    expect_whole_advert(tables, block.bytes.data());
}

// Any bytes as LZ4 input, into an output of exactly the block's size.
void unpack_anything(const std::uint8_t* data, std::size_t size) {
    if (size > assets::packed_max_bytes) return;
    std::unique_ptr<std::uint8_t[]> in(new std::uint8_t[size]);
    if (size > 0) std::memcpy(in.get(), data, size);
    std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[assets::advert_slot_bytes]);
    dos::unpack_lz4(in.get(), size, out.get(), assets::advert_slot_bytes);
}

}  // namespace

// Random changes almost never keep a CRC-32 right, so half of the mutants
// have the CRC-32 of every whole block and packed form in them put right:
// then the fuzzer reaches the rules and the unpacking behind the checks.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
    size = LLVMFuzzerMutate(data, size, max_size);
    if (seed % 2 == 0) return size;
    for (std::size_t at = assets::find_magic(data, size, 0); at < size;
         at = assets::find_magic(data, size, at + 1)) {
        if (size - at < assets::advert_version_offset + 2) break;
        const assets::BlockLayout* layout =
            assets::layout_of(assets::read_u16(data + at + assets::advert_version_offset));
        if (layout == nullptr || size - at < layout->block_bytes) continue;
        assets::write_u32(data + at + layout->crc_offset, assets::crc32(data + at, layout->crc_offset));
    }
    for (std::size_t at = 0; at + assets::packed_header_bytes <= size; ++at) {
        bool magic = true;
        for (std::size_t i = 0; magic && i < assets::packed_magic_bytes; ++i)
            magic = std::uint8_t(data[at + i] + 1) == assets::packed_magic_shifted[i];
        if (!magic) continue;
        const std::uint32_t packed = assets::read_u32(data + at + assets::packed_size_offset);
        if (packed <= size - at - assets::packed_header_bytes)
            assets::write_u32(data + at + assets::packed_crc_offset,
                              assets::crc32(data + at + assets::packed_header_bytes, packed));
    }
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    read_the_block(data, size);
    find_the_packed_form(data, size);
    read_any_advert(data, size, "input");
    read_any_advert(data, size, "INPUT.COM");
    unpack_anything(data, size);
    return 0;
}
