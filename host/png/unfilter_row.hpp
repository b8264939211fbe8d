// One row of a PNG image unfiltered: the five filter types of the format,
// shared by every PNG reader of ours that does not go through libpng (the
// page's picture reader and the page's logo reader), so they cannot differ.
// Header-only and freestanding, for the host and WebAssembly alike.
#pragma once

#include <cstddef>
#include <cstdint>

namespace png {

// The Paeth predictor: whichever of left, above and upper left is nearest
// to left + above - upper left, ties in that order.
inline int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Unfilters the `bytes` bytes of `raw` with `filter` (0-4, checked by the
// caller) into `line`, given the unfiltered row `above` (zeros for the first
// row of a pass); `step` is the bytes a pixel takes, at least 1.
inline void unfilter_row(int filter, const std::uint8_t* raw, std::uint8_t* line, const std::uint8_t* above,
                         std::size_t bytes, std::size_t step) {
    for (std::size_t i = 0; i < bytes; ++i) {
        const int a = i >= step ? line[i - step] : 0, b = above[i], c = i >= step ? above[i - step] : 0;
        const int predicted = filter == 0   ? 0
                              : filter == 1 ? a
                              : filter == 2 ? b
                              : filter == 3 ? (a + b) / 2
                                            : paeth(a, b, c);
        line[i] = std::uint8_t(raw[i] + predicted);
    }
}

}  // namespace png
