#include "host/advert/advert_file.hpp"

#include <lz4.h>

#include <cstring>

#include "host/advert/pack_block.hpp"
#include "assets/crc32.hpp"

namespace advert {

namespace {

// Where the block that `tables` points into starts in `bytes`.
std::size_t offset_of(const std::uint8_t* bytes, const assets::Tables& tables) {
    return std::size_t(tables.picture - bytes) - assets::advert_picture_offset;
}

bool ends_with(const char* text, const char* end) {
    const std::size_t length = std::strlen(text), end_length = std::strlen(end);
    return length >= end_length && std::strcmp(text + length - end_length, end) == 0;
}

}  // namespace

bool read_advert(const std::uint8_t* bytes, std::size_t size, const std::string& file, Block& block,
                 std::string& error) {
    assets::Tables tables;
    assets::BlockError plain;
    if (assets::read_block(bytes, size, file.c_str(), tables, plain)) {
        std::memcpy(block.bytes.data(), bytes + offset_of(bytes, tables), assets::advert_block_bytes);
        return true;
    }
    assets::PackedBlock packed;
    assets::BlockError packed_error;
    if (!assets::find_packed(bytes, size, file.c_str(), packed, packed_error)) {
        // Without a packed form in sight, the plain block's fault says most.
        error =
            ends_with(packed_error.message, "no packed advert block") ? plain.message : packed_error.message;
        return false;
    }
    Block unpacked;
    const int length = LZ4_decompress_safe(reinterpret_cast<const char*>(packed.data),
                                           reinterpret_cast<char*>(unpacked.bytes.data()), int(packed.size),
                                           int(unpacked.bytes.size()));
    if (length != int(unpacked.bytes.size())) {
        error = file + ": damaged packed advert block: it does not unpack into " +
                std::to_string(assets::advert_block_bytes) + " bytes";
        return false;
    }
    assets::BlockError inner;
    if (!assets::read_block(unpacked.bytes.data(), unpacked.bytes.size(), file.c_str(), tables, inner)) {
        error = inner.message;
        return false;
    }
    block = unpacked;
    return true;
}

bool replace_packed(std::vector<std::uint8_t>& program, const Block& block, const std::string& file,
                    std::string& error) {
    assets::PackedBlock packed;
    assets::BlockError fault;
    if (!assets::find_packed(program.data(), program.size(), file.c_str(), packed, fault)) {
        error = fault.message;
        return false;
    }
    const std::vector<std::uint8_t> form = pack_block(block.bytes);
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
    std::memcpy(program.data() + offset_of(program.data(), tables), block.bytes.data(), block.bytes.size());
    return true;
}

}  // namespace advert
