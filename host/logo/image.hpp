// A sysop's picture as every reader hands it on: 8-bit red, green, blue and
// alpha a pixel, rows top to bottom, alpha not premultiplied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace logo {

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // 4 bytes a pixel, width * height pixels

    const std::uint8_t* pixel(int x, int y) const { return rgba.data() + 4 * (std::size_t(y) * width + x); }
};

// The largest picture read: a logo never needs more, and a file that claims
// more (a few bytes of header can) would take the reader's memory with it.
// 64 MB of RGBA at the most.
inline constexpr int max_side = 16384;
inline constexpr std::size_t max_pixels = std::size_t(4096) * 4096;

// Whether a picture of this size is read at all; if not, says why.
bool check_size(std::uint32_t width, std::uint32_t height, std::string& error);

}  // namespace logo
