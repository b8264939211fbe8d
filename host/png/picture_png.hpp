// An advert's picture as a PNG file: the 320 x 100 indexed image with the
// logo's colours in its colour table, as `phosphor-capture --assets` writes
// picture.png. The tables it gives keep every rule of the core. phosphor-make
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
// colour, a colour table whose entries 0-21 are DAC colours (each value the
// 8-bit form of a 6-bit level) and whose further entries, if any, are black.
// Then the palette and the picture must keep their rules. False with the
// first broken rule otherwise, and then `tables` is left unspecified.
bool read_picture_png(const std::uint8_t* bytes, std::size_t size, PictureTables& tables,
                      assets::Diagnostic& diagnostic);

// The rules after decoding: `tables.picture` holds the file's palette
// indices, `colours` its colour table (`colour_count` red, green, blue
// triples); on success `tables.palette` is its stored form.
bool picture_from_indices(const std::uint8_t* colours, int colour_count, PictureTables& tables,
                          assets::Diagnostic& diagnostic);

// After picture_from_indices refused a pixel: every pixel so refused, as
// assets::picture_faults gives them (each index beyond the colour table if
// there is one, else each broken rule of the picture), the first being the
// one refused.
int pixel_faults(const PictureTables& tables, int colour_count, assets::Diagnostic* faults, int room);

}  // namespace png
