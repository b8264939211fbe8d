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
#include "host/logo/logo.hpp"
#include "platform/platform.hpp"

namespace png {

struct PictureTables {
    std::array<std::uint8_t, assets::picture_bytes> picture;
    std::array<std::uint8_t, platform::dac_bytes> palette;  // the stored palette, 6-bit levels
};

// Reads a PNG file held in memory, of any kind (indexed, RGB, grey, with
// or without alpha, any bit depth), by its colours as picture_from_colours
// says. False with every fault otherwise (a damaged file or one of another
// size is one fault), and then `tables` is left unspecified.
bool read_picture_png(const std::uint8_t* bytes, std::size_t size, PictureTables& tables,
                      assets::Faults& faults);

// The picture by its colours, 320 x 100 red, green, blue triples: rows
// 0-63 at most 32 colours the DAC shows, numbered as they first appear row
// by row (the first is entry 0); the font strips in two colours, the
// letters' the one of fewer pixels; the other rows are left out (stored 0). Every
// fault goes into `faults`. A paint program that rewrites a colour table
// changes none of this.
bool picture_from_colours(const std::uint8_t* rgb, PictureTables& tables, assets::Faults& faults);

// Rows 0-63 numbered as picture_from_colours numbers them, each colour's
// entry where it first appears row by row, the unused entries black: a
// picture so numbered comes back from its PNG byte for byte.
void number_by_appearance(PictureTables& tables);

// The same for an indexed picture decoded elsewhere (the maker page's):
// `tables.picture` holds the file's palette indices, `colours` its colour
// table (`colour_count` red, green, blue triples); an index past the
// table's end is black, as libpng reads it.
bool picture_from_indices(const std::uint8_t* colours, int colour_count, PictureTables& tables,
                          assets::Faults& faults);

// A fitted logo into a picture and palette whose font strips stay: rows
// 0-63 and entries 0-31 the logo's, numbered as picture.png gives them back
// (number_by_appearance), the rows that never reach the screen and the
// later entries 0. The command line and the maker page make a logo's
// advert so.
void place_logo(const logo::Fitted& fitted, std::uint8_t* picture, std::uint8_t* palette);

}  // namespace png
