// An advert found in, and put into, the files that carry one: a .advert
// file, a desktop or web program (the plain block in its data) or a DOS
// program (the packed form at its end). docs/advert.md. Used by the host
// programs and by the maker's web page (maker.wasm), never by the core.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/advert.hpp"

namespace advert {

// One whole block that passed every check and every rule of its version:
// its `size` bytes, then 0 bytes to the end of a slot.
struct Block {
    std::array<std::uint8_t, assets::advert_slot_bytes> bytes{};
    std::size_t size = 0;
    assets::Tables tables() const { return assets::tables_of_block(bytes.data()); }
    std::vector<std::uint8_t> block() const { return {bytes.data(), bytes.data() + size}; }
};

// The block of `tables`, in their version, which the caller checked.
Block block_of(const assets::Tables& tables);
// The block this program carries (assets::builtin_block).
Block builtin_advert();

// Finds and reads the advert in the bytes of a file named `file`: the plain
// block, else the packed form, unpacked. False with one line in `error`
// ("FILE: no advert block", "FILE: damaged advert block: ...", "FILE:
// unknown advert version 3", a rule's line), and then `block` is left alone.
bool read_advert(const std::uint8_t* bytes, std::size_t size, const std::string& file, Block& block,
                 std::string& error);
// The same for a file on disk ("FILE: cannot read: ..." if it cannot be
// read). The intro's programs are a few megabytes; a file of more than 16 MB,
// or one without end, is refused as soon as that much has been read, so that
// reading takes no more time and memory than the limit's worth.
inline constexpr std::size_t max_advert_file_bytes = 16 << 20;
bool read_advert_file(const std::string& path, Block& block, std::string& error);

// What a file past the limit is more than: the advert readers' inputs, and
// the advert maker's pictures.
inline constexpr const char* any_advert_file = "any file that carries an advert";
inline constexpr const char* any_picture_file = "any picture's PNG file";
// "FILE: larger than N MB, more than MORE_THAN", for a limit of N MB.
std::string too_large(const std::string& file, std::size_t limit, const char* more_than);

// The bytes of the file at `path`, read whole when it has at most `limit`
// bytes (a whole number of MB). False with one line in `error` otherwise:
// "FILE: cannot read: REASON" (a folder, a read error, memory that ran
// out) or "FILE: larger than N MB, more than MORE_THAN". A regular file
// larger than the limit is refused unread, any other (a device, a pipe)
// as soon as its bytes pass the limit: no input costs more time or memory
// than the limit's worth.
bool read_file_up_to(const std::string& path, std::size_t limit, const char* more_than,
                     std::vector<std::uint8_t>& bytes, std::string& error);

// A DOS program carrying `block` instead of its own: the file cut at its
// packed header, the new packed form (pack_block) appended. False with `error` when the
// program holds no whole packed form.
bool replace_packed(std::vector<std::uint8_t>& program, const Block& block, const std::string& file,
                    std::string& error);
// A desktop or web program or a .advert file carrying `block` instead of
// its own: the new block written at the start of the old one's slot, 0
// bytes to the slot's end (a .advert file becomes the new block). False with
// `error` when the file holds no whole block, or no slot for it.
bool replace_block(std::vector<std::uint8_t>& program, const Block& block, const std::string& file,
                   std::string& error);

}  // namespace advert
