// Indexed images as the display shows them, and their PNG form.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pc.hpp"

namespace image {

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // rows top first, one index a pixel
};

// The height of `height` rows each `scale` times taller; with aspect, 1.2
// times taller again, the shape of a mode 13h pixel on a 4:3 screen.
constexpr int scaled_height(int height, int scale, bool aspect) {
    return aspect ? height * scale * 6 / 5 : height * scale;
}
// The row of the source that row y of its scaled form shows: nearest
// neighbour.
constexpr int source_row(int y, int height, int scaled) { return y * height / scaled; }

// Each pixel `scale` times wider and as much taller as scaled_height makes
// it. Nearest neighbour.
IndexedImage scale_image(const std::uint8_t* pixels, int width, int height, int scale, bool aspect);

// The 256 DAC entries (6-bit red, green, blue) as 8-bit RGB triples.
std::vector<std::uint8_t> dac_to_rgb(const std::uint8_t* dac);

// How hard deflate packs a palette PNG. Quick, zlib's own default level,
// packs a frame in a fifth of the time of the longest search for about a
// tenth more bytes, and the repeated rows of an enlarged image as zeros;
// smallest is the longest search over unfiltered rows. Runs is for an image
// enlarged from a smaller one, each pixel a run, most rows repeated: those
// rows as zeros, as quick sends them, and everything packed as runs of one
// byte alone, the quickest (the link preview: in two fifths of quick's
// time, for an eighth more bytes). The same image in the same packing gives
// the same bytes.
enum class PngPacking { quick, smallest, runs };

// An image enlarged from a smaller one, each of its distinct rows drawn
// once: row y is row drawn_row[y] of `drawn`. The rows that repeat take no
// memory of their own, and are known to repeat without being compared.
struct SharedRowsImage {
    int width = 0;
    std::vector<std::uint8_t> drawn;  // the rows drawn, one index a pixel
    std::vector<int> drawn_row;       // for each row of the image, top first
    int height() const { return int(drawn_row.size()); }
    const std::uint8_t* row(int y) const {
        return drawn.data() + std::size_t(drawn_row[std::size_t(y)]) * std::size_t(width);
    }
};

// A palette PNG with all 256 entries; throws arguments::failure if libpng
// fails. An image gives the same bytes whichever way it is held.
std::vector<std::uint8_t> encode_png(const IndexedImage& image, const std::uint8_t* dac,
                                     PngPacking packing = PngPacking::quick);
std::vector<std::uint8_t> encode_png(const SharedRowsImage& image, const std::uint8_t* dac,
                                     PngPacking packing = PngPacking::quick);

// A true-colour PNG with transparency from rows of red, green, blue, alpha
// bytes, packed as PngPacking::quick packs a palette PNG; throws
// arguments::failure if libpng fails.
std::vector<std::uint8_t> encode_rgba_png(int width, int height, const std::uint8_t* rgba);

}  // namespace image
