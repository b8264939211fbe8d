// A PNG logo read without a PNG library, in two steps around the inflate
// that the caller brings (the browser's own on the maker page): the chunk
// walk that takes out the header, the colour table, the transparency and
// the zlib stream; then, from the inflated stream, the pixels as 8-bit RGBA
// exactly as libpng's expanding reader gives them (decode.cpp), for every
// colour type, bit depth and interlace.
//
// Colour profiles and gamma (iCCP, gAMA, sRGB, cHRM) and significant bits
// (sBIT) are not applied: the samples are taken as they are stored, as the
// DAC will show them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/logo/image.hpp"

namespace logo::png {

inline constexpr int colour_type_grey = 0, colour_type_rgb = 2, colour_type_indexed = 3,
                     colour_type_grey_alpha = 4, colour_type_rgb_alpha = 6;

struct Header {
    std::uint32_t width = 0, height = 0;
    int bit_depth = 0, colour_type = 0;
    bool interlaced = false;
};

struct Stream {
    Header header;
    std::uint8_t palette[3 * 256] = {};  // red, green, blue
    int palette_count = 0;
    std::uint8_t alpha[256] = {};  // of the first alpha_count entries; the others are opaque
    int alpha_count = 0;
    // Grey and RGB: the one sample value (grey, or red, green, blue) that is transparent.
    bool has_key = false;
    std::uint16_t key[3] = {};
    std::vector<std::uint8_t> zlib;  // every IDAT chunk's data in turn
};

// The chunks from the signature to the end chunk; the header's size is
// checked against the reader's limits before any pixel is read.
bool read_stream(const std::uint8_t* bytes, std::size_t size, Stream& stream, std::string& error);

// What the zlib stream of this header inflates to: each row of each pass
// with its filter byte.
std::size_t inflated_size(const Header& header);

// The most compressed data the pixels can need: deflate at its worst (fixed
// codes, 9 bits a byte) and a flush on every row. An inflater has to run
// through all of a stream to find that it held too much, so more than
// this is refused before anything is inflated.
std::size_t most_compressed_size(const Header& header);

// The inflated stream into RGBA: unfiltered, each pass put in its place,
// samples expanded to 8 bits (16-bit ones rounded, v * 255 / 65535, as
// libpng's png_set_scale_16), grey copied to red, green and blue, the
// colour table and the transparency applied (an index past the table's end
// is opaque black, as in libpng).
bool decode_pixels(const Stream& stream, const std::uint8_t* data, std::size_t size, Image& image,
                   std::string& error);

// A 16-bit sample to 8 bits, rounded to nearest.
constexpr std::uint8_t scale_16(unsigned value) { return std::uint8_t((value * 255u + 32767u) / 65535u); }

}  // namespace logo::png
