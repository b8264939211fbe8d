// A logo file of the command line into RGBA: PNG through libpng, JPEG
// through libjpeg-turbo, told apart by their first bytes. Host only; the
// maker page reads PNGs with png_stream.hpp and the browser's inflate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/logo/image.hpp"

namespace logo {

// Every PNG colour type, bit depth and interlace, to 8 bits as
// png_stream.hpp says; gamma and colour profiles are not applied.
bool decode_png(const std::uint8_t* bytes, std::size_t size, Image& image, std::string& error);

// Baseline and progressive JPEG, grey or YCbCr, with the accurate integer
// DCT and smooth ("fancy") chroma upsampling; CMYK is refused. Colour
// profiles are not applied.
bool decode_jpeg(const std::uint8_t* bytes, std::size_t size, Image& image, std::string& error);

// Either, by the file's signature.
bool decode(const std::uint8_t* bytes, std::size_t size, Image& image, std::string& error);

}  // namespace logo
