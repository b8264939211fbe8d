// The logo fitter as the maker page's module will run it, for the test
// that compares its bytes with the host build's (tests/logo_wasm.test.mjs):
// a PNG read in two steps around the caller's inflate, or pixels handed in
// as RGBA, then fitted. Built by the web build only.
#include <cstdint>
#include <string>
#include <vector>

#include "host/logo/logo.hpp"
#include "host/logo/png_stream.hpp"
#include "support/logo_result.hpp"

namespace {

logo::png::Stream stream;
logo::Image image;
std::vector<std::uint8_t> result;
std::string error;

}  // namespace

extern "C" {

// The PNG file's chunks: 0 if it cannot be read (logo_error says why).
int logo_png_read(const std::uint8_t* bytes, int size) {
    return logo::png::read_stream(bytes, std::size_t(size), stream, error) ? 1 : 0;
}
const std::uint8_t* logo_png_zlib() { return stream.zlib.data(); }
int logo_png_zlib_size() { return int(stream.zlib.size()); }
int logo_png_inflated_size() { return int(logo::png::inflated_size(stream.header)); }

// The inflated stream into the picture's pixels.
int logo_png_pixels(const std::uint8_t* data, int size) {
    return logo::png::decode_pixels(stream, data, std::size_t(size), image, error) ? 1 : 0;
}

// Pixels from elsewhere (the JPEG cases), 4 bytes a pixel.
void logo_set_rgba(int width, int height, const std::uint8_t* rgba) {
    image.width = width;
    image.height = height;
    image.rgba.assign(rgba, rgba + std::size_t(width) * height * 4);
}
const std::uint8_t* logo_rgba() { return image.rgba.data(); }

// Fits the picture; the result's bytes as logo_result::bytes_of lays them out.
const std::uint8_t* logo_fit(int squash, int dither, int red, int green, int blue, int key) {
    logo::Options options;
    options.squash = squash != 0;
    options.dither = logo::Dither(dither);
    options.background = {std::uint8_t(red), std::uint8_t(green), std::uint8_t(blue)};
    options.key_background = key != 0;
    result = logo_result::bytes_of(logo::fit(image, options));
    return result.data();
}
int logo_fit_size() { return int(result.size()); }

const char* logo_error() { return error.c_str(); }

}  // extern "C"
