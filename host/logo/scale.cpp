#include "host/logo/scale.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace logo {

namespace {

// Mode 13h's pixels on a 4:3 screen: 320 x 200 fill a 4:3 picture, so each
// is (4 / 320) / (3 / 200) = 5/6 as wide as it is tall.
constexpr std::int64_t squash_numerator = 5, squash_denominator = 6;

std::int64_t rounded(std::int64_t numerator, std::int64_t denominator) {
    return (2 * numerator + denominator) / (2 * denominator);
}

int clamped(std::int64_t value, int most) { return int(std::clamp<std::int64_t>(value, 1, most)); }

// One source pixel's share of one new pixel along a side.
struct Tap {
    int source;
    std::uint64_t weight;
};

// For each new pixel along a side of `from` pixels made `to`: the source
// pixels it covers and by how much. Source pixel i covers [i * to, (i + 1)
// * to) and new pixel n covers [n * from, (n + 1) * from), so every weight is
// a whole number and the weights of each new pixel add up to `from`.
std::vector<std::vector<Tap>> taps(int from, int to) {
    std::vector<std::vector<Tap>> all(to);
    for (int n = 0; n < to; ++n) {
        const std::int64_t begin = std::int64_t(n) * from, end = begin + from;
        for (std::int64_t i = begin / to; i * to < end; ++i) {
            const std::int64_t low = std::max(begin, i * to), high = std::min(end, (i + 1) * to);
            all[n].push_back({int(i), std::uint64_t(high - low)});
        }
    }
    return all;
}

}  // namespace

Size fitted_size(int width, int height, bool squash, Size room) {
    const std::int64_t numerator = squash ? squash_numerator : 1,
                       denominator = squash ? squash_denominator : 1;
    const std::int64_t w = width, h = height;
    // Its height on the screen, in the screen's pixels: h * numerator / denominator.
    const std::int64_t own_height = rounded(h * numerator, denominator);
    if (w <= room.width && own_height <= room.height) return {width, clamped(own_height, room.height)};
    // Whichever side meets the room first decides the scale.
    if (w * room.height * denominator >= std::int64_t(room.width) * h * numerator)
        return {room.width, clamped(rounded(h * numerator * room.width, denominator * w), room.height)};
    return {clamped(rounded(w * room.height * denominator, h * numerator), room.width), room.height};
}

Image scale_down(const Image& image, Size size) {
    const int w = image.width, h = image.height, new_w = size.width, new_h = size.height;
    Image out;
    out.width = new_w;
    out.height = new_h;
    out.rgba.assign(std::size_t(new_w) * new_h * 4, 0);
    const auto across = taps(w, new_w), down = taps(h, new_h);
    const std::uint64_t area = std::uint64_t(w) * std::uint64_t(h);
    // Per new pixel of a row: alpha, and red, green and blue times alpha.
    std::vector<std::uint64_t> row(std::size_t(new_w) * 4), sums(std::size_t(new_w) * 4);
    for (int y = 0; y < new_h; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (const Tap& vertical : down[y]) {
            std::fill(row.begin(), row.end(), 0);
            for (int x = 0; x < new_w; ++x) {
                std::uint64_t* into = row.data() + 4 * x;
                for (const Tap& horizontal : across[x]) {
                    const std::uint8_t* p = image.pixel(horizontal.source, vertical.source);
                    const std::uint64_t alpha = horizontal.weight * p[3];
                    into[0] += alpha;
                    into[1] += alpha * p[0];
                    into[2] += alpha * p[1];
                    into[3] += alpha * p[2];
                }
            }
            for (std::size_t i = 0; i < sums.size(); ++i) sums[i] += vertical.weight * row[i];
        }
        for (int x = 0; x < new_w; ++x) {
            const std::uint64_t* sum = sums.data() + 4 * x;
            std::uint8_t* p = out.rgba.data() + 4 * (std::size_t(y) * new_w + x);
            p[3] = std::uint8_t((sum[0] + area / 2) / area);
            if (sum[0] == 0) continue;  // wholly transparent: no colour
            for (int c = 0; c < 3; ++c) p[c] = std::uint8_t((sum[1 + c] + sum[0] / 2) / sum[0]);
        }
    }
    return out;
}

}  // namespace logo
