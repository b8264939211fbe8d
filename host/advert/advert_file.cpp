#include "host/advert/advert_file.hpp"

#include <lz4.h>

#include <cstring>

#include "host/advert/pack_block.hpp"
#include "assets/bounded_text.hpp"
#include "assets/crc32.hpp"

namespace advert {

namespace {

// Where the block that `tables` points into starts in `bytes`.
std::size_t offset_of(const std::uint8_t* bytes, const assets::Tables& tables) {
    return std::size_t(tables.picture - bytes) - assets::advert_picture_offset;
}

// A file DOS runs as a program: NAME.COM, in any case.
bool named_as_dos_program(const std::string& file) {
    const std::size_t dot = file.rfind('.');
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
        if (!assets::read_block(bytes, size, file.c_str(), tables, plain)) {
            error = plain.message;
            return false;
        }
        std::memcpy(block.bytes.data(), bytes + offset_of(bytes, tables), assets::advert_block_bytes);
        return true;
    }
    assets::PackedBlock packed;
    assets::BlockError packed_error;
    if (!assets::find_packed(bytes, size, file.c_str(), packed, packed_error)) {
        error = packed_error.message;
        return false;
    }
    Block unpacked;
    const int length = LZ4_decompress_safe(reinterpret_cast<const char*>(packed.data),
                                           reinterpret_cast<char*>(unpacked.bytes.data()), int(packed.size),
                                           int(unpacked.bytes.size()));
    if (length != int(unpacked.bytes.size())) {
        char line[sizeof assets::BlockError::message];
        assets::BoundedText(line, sizeof line)
            .text(file.c_str())
            .text(": damaged packed advert block: it does not unpack into ")
            .number(assets::advert_block_bytes)
            .text(" bytes");
        error = line;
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

std::string too_large(const std::string& file, std::size_t limit, const char* more_than) {
    char megabytes[12];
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
