// The packed form of an advert block, the one the DOS programs carry at the
// end of their file: its header, then the block as one LZ4 block.
// docs/advert.md. phosphor-embed (also built with the build machine's own
// compiler), phosphor-make and the maker's web page (maker.wasm) write it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "assets/advert.hpp"

namespace advert {

// LZ4 HC's first level that parses optimally packs a block to within a
// percent of its highest (16 bytes more for the built-in advert, 22 for a
// photograph) in a fifth of the time: the highest level's search was most of
// what making a program cost.
inline constexpr int lz4_level = 10;

// The header, then `block` (a whole block of either version) packed by LZ4
// HC at its first optimal level (the same bytes on every run). LZ4's bound
// is the room given, so it cannot fail.
std::vector<std::uint8_t> pack_block(std::span<const std::uint8_t> block);

}  // namespace advert
