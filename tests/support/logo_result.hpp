// A fitted logo as bytes, the same from the host build and from the
// WebAssembly module, so that the two can be compared byte for byte: the
// area's 320 x 64 indices, the 32 entries' levels, then the number of
// entries used, the logo's box and whether its colours were kept exactly.
#pragma once

#include <cstdint>
#include <vector>

#include "host/logo/logo.hpp"

namespace logo_result {

inline std::vector<std::uint8_t> bytes_of(const logo::Fitted& fitted) {
    std::vector<std::uint8_t> out(fitted.indices.begin(), fitted.indices.end());
    out.insert(out.end(), fitted.levels.begin(), fitted.levels.end());
    for (int value :
         {fitted.used_colours, fitted.x, fitted.y, fitted.width, fitted.height, int(fitted.exact)}) {
        out.push_back(std::uint8_t(value));
        out.push_back(std::uint8_t(value >> 8));
    }
    return out;
}

}  // namespace logo_result
