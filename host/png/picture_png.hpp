// An advert's picture as a PNG file: the 320 x 100 indexed image with the
// logo's colours in its colour table, as `phosphor-capture --assets` writes
// picture.png. The tables it gives keep the rules of a made advert
// (assets/rules.hpp, custom). phosphor-make
// reads the file with libpng (read_picture_png); the maker's web page, which
// inflates the pixels itself (png_parts.hpp), takes the rest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "assets/layout.hpp"
#include "assets/rules.hpp"
#include "platform/platform.hpp"

namespace png {

struct PictureTables {
    std::array<std::uint8_t, assets::picture_bytes> picture;
    std::array<std::uint8_t, platform::dac_bytes> palette;  // the stored palette, 6-bit levels
};

// Reads a PNG file held in memory. Accepted: 320 x 100 pixels, 8-bit indexed
// colour, a colour table whose entries 0-31, as far as it has them, are DAC
// colours (each value the 8-bit form of a 6-bit level); the later entries
// are made at start-up and stored black, whatever the file holds. Every
// pixel's index must be in the table, and the picture must keep its rules.
// False with every fault otherwise (a damaged file or one of another kind
// is one fault), and then `tables` is left unspecified.
bool read_picture_png(const std::uint8_t* bytes, std::size_t size, PictureTables& tables,
                      assets::Faults& faults);

// The rules after decoding: `tables.picture` holds the file's palette
// indices, `colours` its colour table (`colour_count` red, green, blue
// triples); on success `tables.palette` is its stored form. Every fault
// goes into `faults`.
bool picture_from_indices(const std::uint8_t* colours, int colour_count, PictureTables& tables,
                          assets::Faults& faults);

}  // namespace png
