/*
 * Gatekeeps picture dimensions before pixel memory is reserved, and words the refusal for the
 * sysop.
 */
#include "host/logo/image.hpp"

namespace logo {

bool check_size(std::uint32_t width, std::uint32_t height, std::string& error) {
    if (width == 0 || height == 0) {
        error = "the picture has no pixels";
        return false;
    }
    // The product is inclusive: 16384 x 1024 is exactly 16777216 and passes, 16384 x 1025 does
    // not.
    if (width > std::uint32_t(max_side) || height > std::uint32_t(max_side) ||
        std::size_t(width) * height > max_pixels) {
        error = "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels, more than a logo needs (at most " + std::to_string(max_pixels / 1000000) +
                " million pixels, neither side over " + std::to_string(max_side) + ")";
        return false;
    }
    return true;
}

}  // namespace logo
