// A logo file from anyone (PNG of any kind, JPEG): the command line's
// reader (libpng, libjpeg-turbo) either accepts it at a size within the
// limits or refuses it with one line; a PNG reads to the same pixels, or is
// refused alike, by the maker page's reader around its own inflate; and an
// accepted picture fits the logo area in at most 32 colours.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "contract.hpp"
#include "host/logo/decode.hpp"
#include "host/logo/logo.hpp"
#include "host/logo/png_stream.hpp"

namespace {

// Larger pixel data than this is not inflated here: the fuzzer allows no
// allocation over 64 MB, and the page inflates in the browser anyway.
constexpr std::size_t most_inflated = 32u << 20;
// Fitting a picture takes time in proportion to its pixels; the fuzzer
// allows a second an input.
constexpr std::size_t most_fitted_pixels = 1u << 20;

// The page's reader; false if it refuses. `skipped` when too large to try.
bool read_as_the_page_does(const std::uint8_t* data, std::size_t size, logo::Image& image, bool& skipped) {
    skipped = false;
    logo::png::Stream stream;
    std::string error;
    if (!logo::png::read_stream(data, size, stream, error)) {
        fuzz::expect_one_line(error.data(), error.size(), "the page's refusal is one line");
        return false;
    }
    const std::size_t expected = logo::png::inflated_size(stream.header);
    if (expected > most_inflated) {
        skipped = true;
        return false;
    }
    // As a browser's inflate: the whole zlib stream, no more and no less
    // than it holds; a stream that holds more than the pixels is refused.
    std::vector<std::uint8_t> inflated(expected + 1);
    z_stream z{};
    inflateInit(&z);
    z.next_in = const_cast<Bytef*>(stream.zlib.data());
    z.avail_in = uInt(stream.zlib.size());
    z.next_out = inflated.data();
    z.avail_out = uInt(inflated.size());
    const int status = inflate(&z, Z_FINISH);
    const std::size_t produced = inflated.size() - z.avail_out;
    inflateEnd(&z);
    if (status != Z_STREAM_END) return false;
    if (!logo::png::decode_pixels(stream, inflated.data(), produced, image, error)) {
        fuzz::expect_one_line(error.data(), error.size(), "the page's refusal is one line");
        return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    logo::Image image;
    std::string error;
    const bool accepted = logo::decode(data, size, image, error);
    if (!accepted) {
        fuzz::expect_one_line(error.data(), error.size(), "a refusal is one line");
        fuzz::expect(image.rgba.empty(), "a refused file leaves no pixels");
    } else {
        fuzz::expect(image.width > 0 && image.height > 0 && image.width <= logo::max_side &&
                         image.height <= logo::max_side &&
                         std::size_t(image.width) * image.height <= logo::max_pixels,
                     "an accepted picture is within the limits");
        fuzz::expect(image.rgba.size() == std::size_t(image.width) * image.height * 4, "four bytes a pixel");
    }
    const bool png = size >= 8 && data[0] == 0x89 && data[1] == 'P';
    if (png) {
        logo::Image page;
        bool skipped = false;
        const bool page_accepted = read_as_the_page_does(data, size, page, skipped);
        if (!skipped) {
            fuzz::expect(page_accepted == accepted,
                         "the page's reader accepts what libpng accepts, and only that");
            if (accepted)
                fuzz::expect(
                    page.width == image.width && page.height == image.height && page.rgba == image.rgba,
                    "the page's reader gives libpng's pixels");
        }
    }
    if (accepted && std::size_t(image.width) * image.height <= most_fitted_pixels) {
        const logo::Fitted fitted = logo::fit(image, {});
        fuzz::expect(fitted.used_colours >= 1 && fitted.used_colours <= logo::colour_count,
                     "at most 32 colours");
        for (std::uint8_t index : fitted.indices)
            fuzz::expect(index < fitted.used_colours, "every index one of the colours");
    }
    return 0;
}
