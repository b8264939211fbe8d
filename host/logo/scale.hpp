// Fitting a picture into the logo's area: its size there, and the area
// filter that takes it down to that size.
#pragma once

#include "host/logo/image.hpp"

namespace logo {

struct Size {
    int width = 0, height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// The picture's size in the area: its own (5/6 of its height if squashed),
// or, if that is larger than `room`, the largest size of the same shape
// that fits, each side rounded to the nearest pixel and at least one.
Size fitted_size(int width, int height, bool squash, Size room);

// The picture at a size no larger than its own, each new pixel the average
// of the part of the old picture it covers, each old pixel counted by the
// exact area of their overlap (in units of 1 / (width * new width) by
// 1 / (height * new height)) and by its alpha, so that transparent pixels
// lend the average no colour. Rounded to nearest.
Image scale_down(const Image& image, Size size);

}  // namespace logo
