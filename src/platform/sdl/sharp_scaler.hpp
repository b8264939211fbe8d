// Sharp scaling on the processor, for hosts whose only renderer is a
// software rasteriser: the same picture as a nearest-neighbour blow-up to
// the next whole multiple of 320 x 200 filtered down to size, computed
// straight into the window's pixels. Each axis needs at most two source
// pixels per output pixel, so the picture is first scaled across, once per
// source row, and each output row is then a copy of one of those rows or a
// blend of two. Free of any window system.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/sdl/layout.hpp"

namespace platform::sdl {

// Output pixel o of an axis is source pixel `first`, blended with the next
// one by weight/256.
struct Tap {
    int first;
    int weight;
};

// Linear filtering of the whole-multiple blow-up, sampled at the centre of
// each output pixel, as a graphics card does it.
inline std::vector<Tap> sharp_taps(int source, int length) {
    const int multiple = (length + source - 1) / source;
    const std::int64_t blown_up = std::int64_t(source) * (multiple < 1 ? 1 : multiple);
    std::vector<Tap> taps(std::size_t(length > 0 ? length : 0));
    for (int o = 0; o < length; ++o) {
        // Position in the blow-up in 1/256 of a pixel, from pixel centres.
        std::int64_t u = ((2 * std::int64_t(o) + 1) * blown_up * 256 / length - 256) / 2;
        if (u < 0) u = 0;
        if (u > (blown_up - 1) * 256) u = (blown_up - 1) * 256;
        const std::int64_t texel = u / 256;
        const std::int64_t next = texel + 1 < blown_up ? texel + 1 : texel;
        const int first = int(texel / (blown_up / source));
        const int second = int(next / (blown_up / source));
        taps[std::size_t(o)] = {first, second == first ? 0 : int(u % 256)};
    }
    return taps;
}

inline std::uint32_t blend(std::uint32_t a, std::uint32_t b, int weight) {
    const std::uint32_t keep = std::uint32_t(256 - weight);
    const std::uint32_t take = std::uint32_t(weight);
    const std::uint32_t red_blue = ((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * take) >> 8 & 0x00FF00FFu;
    const std::uint32_t green = ((a & 0x0000FF00u) * keep + (b & 0x0000FF00u) * take) >> 8 & 0x0000FF00u;
    return 0xFF000000u | red_blue | green;
}

class SharpScaler {
public:
    // The picture's size in output pixels.
    void resize(int width, int height) {
        if (width == width_ && height == height_) return;
        width_ = width;
        height_ = height;
        across_ = sharp_taps(source_width, width);
        down_ = sharp_taps(source_height, height);
        rows_.assign(std::size_t(width > 0 ? width : 0) * source_height, 0);
    }

    // 320 x 200 0xAARRGGBB source pixels into `out`, `pitch` bytes a row.
    void scale(const std::uint32_t* source, std::uint8_t* out, int pitch) {
        const int whole = width_ % source_width == 0 ? width_ / source_width : 0;
        for (int y = 0; y < source_height; ++y) {
            const std::uint32_t* in = source + y * source_width;
            std::uint32_t* row = rows_.data() + std::size_t(y) * std::size_t(width_);
            if (whole) {
                // A whole multiple across: every pixel simply repeated.
                for (int x = 0; x < source_width; ++x)
                    for (int i = 0; i < whole; ++i) *row++ = in[x];
                continue;
            }
            for (int x = 0; x < width_; ++x) {
                const Tap tap = across_[std::size_t(x)];
                row[x] = tap.weight ? blend(in[tap.first], in[tap.first + 1], tap.weight) : in[tap.first];
            }
        }
        for (int y = 0; y < height_; ++y) {
            const Tap tap = down_[std::size_t(y)];
            auto* line = reinterpret_cast<std::uint32_t*>(out + std::size_t(y) * std::size_t(pitch));
            const std::uint32_t* upper = rows_.data() + std::size_t(tap.first) * std::size_t(width_);
            if (tap.weight == 0) {
                std::memcpy(line, upper, std::size_t(width_) * 4);
            } else {
                const std::uint32_t* lower = upper + width_;
                for (int x = 0; x < width_; ++x) line[x] = blend(upper[x], lower[x], tap.weight);
            }
        }
    }

private:
    int width_ = -1;
    int height_ = -1;
    std::vector<Tap> across_;
    std::vector<Tap> down_;
    std::vector<std::uint32_t> rows_;
};

}  // namespace platform::sdl
