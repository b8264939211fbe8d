// The advert a file carries, for `phosphor FILE`: a .advert file, a desktop
// program of ours (the block in its data) or a DOS program (the block packed
// at its end). Read whole and checked whole before the intro sees any of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/advert.hpp"

namespace platform::sdl {

struct AdvertFile {
    std::vector<std::uint8_t> bytes;     // the file
    std::vector<std::uint8_t> unpacked;  // a packed block, unpacked
    assets::Tables tables{};             // into bytes or unpacked
};

// Reads `path` into `advert`. False, with one line in `error` ("FILE: no
// advert block", "FILE: unknown advert version 2", the rule a table
// breaks...), for a file that cannot be read or holds no whole block.
bool read_advert_file(const std::string& path, AdvertFile& advert, std::string& error);

}  // namespace platform::sdl
