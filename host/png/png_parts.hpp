// The parts of reading an advert's picture from a PNG file that need no
// PNG library: the checks of the file as a whole, the rules of its header,
// the chunk walk that takes out its header, colour table and compressed
// pixels, and the step after inflating them (unfiltering, de-interlacing).
// phosphor-make reads the pixels with libpng, the maker's web page with
// these parts and the browser's own inflate: the same rules and the same
// words either way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/layout.hpp"
#include "assets/rules.hpp"

namespace png {

// The format's numbers.
inline constexpr std::uint8_t signature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
inline constexpr std::size_t signature_bytes = sizeof signature;
inline constexpr std::size_t chunk_overhead = 12;  // length, type, CRC-32
inline constexpr int colour_type_grey = 0, colour_type_rgb = 2, colour_type_indexed = 3,
                     colour_type_grey_alpha = 4, colour_type_rgb_alpha = 6;
inline constexpr int max_colours = 256;

// The picture's pixels are 32,100 bytes before compression (a filter byte
// a row; a few hundred more when interlaced), and deflate stores what it
// cannot shrink with 5 bytes a block of 64 KB: a picture never needs 40 KB
// of compressed data. An inflater given more spends up to a thousand bytes
// of work for each byte read before it finds that there was too much.
inline constexpr std::size_t max_compressed_pixel_bytes = 40 * 1024;
// A picture with its colour table, its pixels in chunks as small as any
// writer makes them and the notes of a paint program has a few hundred
// chunks; libpng spends a tenth of a microsecond on each, even unread, so
// a file of a million empty ones would take longer than reading the picture.
inline constexpr std::size_t max_chunks = 4096;

struct Chunks {
    std::size_t count = 0;        // as far as their lengths lie within the file
    std::size_t pixel_bytes = 0;  // of every IDAT chunk
};

// The chunks, walked by their lengths as far as they lie within the file.
Chunks chunks_of(const std::uint8_t* bytes, std::size_t size);

// The file as a whole before anything in it is read: the signature, the
// number of chunks and the bytes of compressed pixels.
bool check_file(const std::uint8_t* bytes, std::size_t size, assets::Diagnostic& diagnostic);

struct Header {
    std::uint32_t width = 0, height = 0;
    int bit_depth = 0, colour_type = 0;
    bool interlaced = false;
};

// "indexed colour", "RGB", ... for a colour type.
const char* colour_kind(int colour_type);

// The picture's size and kind: 320 x 100, 8-bit indexed colour.
bool check_header(const Header& header, assets::Diagnostic& diagnostic);

// What the chunk walk takes out of a file that passed check_file.
struct Contents {
    Header header;
    const std::uint8_t* colours = nullptr;  // red, green, blue triples, inside the file
    int colour_count = 0;
    std::size_t stream_size = 0;  // the zlib stream, every IDAT chunk's data in turn
};

// Walks the chunks from the header to the end chunk, checking the CRC-32
// of the ones a reader must understand, and the header's rules as soon as
// the pixels begin. The zlib stream goes to `stream`, which has room for
// max_compressed_pixel_bytes.
bool read_chunks(const std::uint8_t* bytes, std::size_t size, Contents& contents, std::uint8_t* stream,
                 assets::Diagnostic& diagnostic);

// The size of the inflated stream of a 320 x 100 8-bit picture: each row
// of each pass with its filter byte.
std::size_t pixel_data_bytes(bool interlaced);

// The inflated stream of a 320 x 100 8-bit picture into its palette
// indices, row after row: each row unfiltered, each pass of an interlaced
// picture put in its place.
bool unfilter(const std::uint8_t* data, std::size_t size, bool interlaced, std::uint8_t* indices,
              assets::Diagnostic& diagnostic);

}  // namespace png
