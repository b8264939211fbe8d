// The rules of a picture read from an indexed-colour file, once its
// palette indices and colour table are out of it: the same for the PNG
// reader of the host tools and for the advert maker's page, which decodes
// the file in the browser.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/advert/rule_text.hpp"
#include "host/png/picture_png.hpp"
#include "platform/pc.hpp"

namespace png {

namespace {

// The 6-bit level whose 8-bit form is `value`, or -1 if none is.
int dac_level(int value) {
    for (int level = 0; level <= platform::pc::dac_level_mask; ++level)
        if (platform::pc::dac_to_8bit(std::uint8_t(level)) == value) return level;
    return -1;
}

// How light a colour looks (green counts most, blue least), to tell the
// font's letters from its paper.
int lightness(const std::uint8_t* rgb) { return 3 * rgb[0] + 6 * rgb[1] + rgb[2]; }

bool same(const std::uint8_t* a, const std::uint8_t* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

void place(assets::Diagnostic& fault, int at) {
    fault.x = at % assets::picture_width;
    fault.y = at / assets::picture_width;
}

// A colour the DAC cannot show, in the file's 8-bit values, with the two
// allowed values around each one that is not allowed.
void not_a_dac_colour(assets::Diagnostic& fault, const std::uint8_t* rgb) {
    constexpr const char* names[] = {"red", "green", "blue"};
    advert::fail(fault, "colour (%d, %d, %d) is not one the DAC shows:", rgb[0], rgb[1], rgb[2]);
    bool first = true;
    for (int c = 0; c < 3; ++c) {
        if (dac_level(rgb[c]) >= 0) continue;
        int below = 0;
        while (below < platform::pc::dac_level_mask &&
               platform::pc::dac_to_8bit(std::uint8_t(below + 1)) < rgb[c])
            ++below;
        char said[64];
        std::snprintf(said, sizeof said, "%s %s %d lies between %d and %d", first ? "" : ";", names[c],
                      rgb[c], platform::pc::dac_to_8bit(std::uint8_t(below)),
                      platform::pc::dac_to_8bit(std::uint8_t(below + 1)));
        advert::append(fault, said);
        first = false;
    }
}

}  // namespace

bool picture_from_colours(const std::uint8_t* rgb, PictureTables& tables, assets::Faults& faults) {
    const int before = faults.count();
    tables.picture.fill(0);
    tables.palette.fill(0);
    // Rows 0-63: each colour an entry, numbered as the colours first appear
    // row by row. A paint program may reorder a colour table or drop its
    // unused entries; the colours and their places are what it keeps.
    int colours = 0;
    int last_entry = -1;  // the entry of the pixel before, if it has one
    for (int at = 0; at < assets::shown_picture_rows * assets::picture_width; ++at) {
        const std::uint8_t* here = rgb + 3 * at;
        // A picture's colours come in runs: a pixel of its neighbour's colour
        // has its neighbour's entry.
        if (last_entry >= 0 && same(here, here - 3)) {
            tables.picture[std::size_t(at)] = std::uint8_t(last_entry);
            continue;
        }
        last_entry = -1;
        int entry = -1;
        for (int e = 0; e < colours && e < assets::palette_range_entries; ++e) {
            const std::uint8_t levels[3] = {tables.palette[std::size_t(3 * e)],
                                            tables.palette[std::size_t(3 * e + 1)],
                                            tables.palette[std::size_t(3 * e + 2)]};
            if (platform::pc::dac_to_8bit(levels[0]) == here[0] &&
                platform::pc::dac_to_8bit(levels[1]) == here[1] &&
                platform::pc::dac_to_8bit(levels[2]) == here[2]) {
                entry = e;
                break;
            }
        }
        if (entry >= 0) {
            tables.picture[std::size_t(at)] = std::uint8_t(entry);
            last_entry = entry;
            continue;
        }
        // A new colour: the first pixel of it says what is wrong with it.
        const int levels[3] = {dac_level(here[0]), dac_level(here[1]), dac_level(here[2])};
        if (levels[0] < 0 || levels[1] < 0 || levels[2] < 0) {
            bool seen = false;  // said once, at its first pixel
            for (int earlier = 0; earlier < at && !seen; ++earlier) seen = same(rgb + 3 * earlier, here);
            if (!seen) {
                assets::Diagnostic& fault = faults.add();
                not_a_dac_colour(fault, here);
                place(fault, at);
            }
            continue;
        }
        if (colours == assets::palette_range_entries) {
            bool seen = false;
            for (int earlier = 0; earlier < at && !seen; ++earlier) seen = same(rgb + 3 * earlier, here);
            if (!seen) {
                assets::Diagnostic& fault = faults.add();
                advert::fail(fault,
                             "colour (%d, %d, %d) is one more than the %d that rows 0-%d hold (--logo "
                             "reduces a picture to them)",
                             here[0], here[1], here[2], assets::palette_range_entries,
                             assets::shown_picture_rows - 1);
                place(fault, at);
            }
            continue;
        }
        for (int k = 0; k < 3; ++k) tables.palette[std::size_t(3 * colours + k)] = std::uint8_t(levels[k]);
        last_entry = colours;
        tables.picture[std::size_t(at)] = std::uint8_t(colours++);
    }
    // The font strips: two colours at most, whatever entries of a colour
    // table they came from. The paper is the colour of most pixels (a glyph
    // covers less than half its cell, and an empty second strip is all
    // paper); of two as many, the darker.
    const std::uint8_t* two[2] = {nullptr, nullptr};
    for (const int top : {assets::font_strip_row, assets::second_strip_row})
        for (int at = top * assets::picture_width; at < (top + assets::glyph_height) * assets::picture_width;
             ++at) {
            const std::uint8_t* here = rgb + 3 * at;
            if (two[0] && same(two[0], here)) continue;
            if (two[1] && same(two[1], here)) continue;
            if (!two[0]) {
                two[0] = here;
                continue;
            }
            if (!two[1]) {
                two[1] = here;
                continue;
            }
            bool seen = false;  // each further colour named once, at its first pixel
            for (int earlier = top * assets::picture_width; earlier < at && !seen; ++earlier)
                seen = same(rgb + 3 * earlier, here);
            if (top == assets::second_strip_row)
                for (int earlier = assets::font_strip_offset;
                     earlier < assets::font_strip_offset + assets::glyph_height * assets::picture_width &&
                     !seen;
                     ++earlier)
                    seen = same(rgb + 3 * earlier, here);
            if (seen) continue;
            assets::Diagnostic& fault = faults.add();
            advert::fail(fault,
                         "colour (%d, %d, %d) is a third in the font strips, which hold two: the "
                         "letters' and the paper's",
                         here[0], here[1], here[2]);
            place(fault, at);
        }
    if (two[0] && !two[1]) {
        assets::Diagnostic& fault = faults.add();
        advert::fail(fault,
                     "the font strips hold one colour, (%d, %d, %d): the letters' and the paper's are "
                     "the same, so an editor may have merged them",
                     two[0][0], two[0][1], two[0][2]);
        place(fault, assets::font_strip_row * assets::picture_width);
    } else if (two[1]) {
        int count[2] = {0, 0};
        for (const int top : {assets::font_strip_row, assets::second_strip_row})
            for (int at = top * assets::picture_width;
                 at < (top + assets::glyph_height) * assets::picture_width; ++at)
                ++count[same(rgb + 3 * at, two[1]) ? 1 : 0];
        const bool second_is_ink =
            count[0] != count[1] ? count[1] < count[0] : lightness(two[1]) > lightness(two[0]);
        const std::uint8_t* ink = second_is_ink ? two[1] : two[0];
        for (const int top : {assets::font_strip_row, assets::second_strip_row})
            for (int at = top * assets::picture_width;
                 at < (top + assets::glyph_height) * assets::picture_width; ++at)
                tables.picture[std::size_t(at)] = same(rgb + 3 * at, ink) ? assets::glyph_ink : 0;
    }
    assets::custom_picture_faults(tables.picture.data(), faults);
    return faults.count() == before;
}

void number_by_appearance(PictureTables& tables) {
    int renumbered[assets::palette_range_entries];
    for (int& entry : renumbered) entry = -1;
    std::uint8_t palette[3 * assets::palette_range_entries] = {};
    int next = 0;
    for (int at = 0; at < assets::shown_picture_rows * assets::picture_width; ++at) {
        std::uint8_t& index = tables.picture[std::size_t(at)];
        if (index >= assets::palette_range_entries) continue;  // a fault the rules name
        if (renumbered[index] < 0) {
            // Two entries of one colour are one colour in a PNG's pixels.
            const std::uint8_t* colour = tables.palette.data() + 3 * index;
            for (int e = 0; e < next && renumbered[index] < 0; ++e)
                if (std::memcmp(palette + 3 * e, colour, 3) == 0) renumbered[index] = e;
            if (renumbered[index] < 0) {
                renumbered[index] = next;
                std::memcpy(palette + 3 * next, colour, 3);
                ++next;
            }
        }
        index = std::uint8_t(renumbered[index]);
    }
    std::memcpy(tables.palette.data(), palette, sizeof palette);
}

bool picture_from_indices(const std::uint8_t* colours, int colour_count, PictureTables& tables,
                          assets::Faults& faults) {
    // Each pixel's colour from the table; an index past its end is black,
    // as libpng reads it for phosphor-make.
    std::vector<std::uint8_t> rgb(3 * std::size_t(assets::picture_bytes), 0);
    for (int at = 0; at < assets::picture_bytes; ++at) {
        const int index = tables.picture[std::size_t(at)];
        if (index < colour_count) std::memcpy(rgb.data() + 3 * at, colours + 3 * index, 3);
    }
    return picture_from_colours(rgb.data(), tables, faults);
}

void place_logo(const logo::Fitted& fitted, std::uint8_t* picture, std::uint8_t* palette) {
    PictureTables made;
    made.picture.fill(0);
    made.palette.fill(0);
    logo::place(fitted, made.picture.data());
    for (const int top : {assets::font_strip_row, assets::second_strip_row}) {
        const std::size_t at = std::size_t(top) * assets::picture_width;
        std::memcpy(made.picture.data() + at, picture + at,
                    std::size_t(assets::glyph_height) * assets::picture_width);
    }
    std::memcpy(made.palette.data(), fitted.levels.data(), fitted.levels.size());
    number_by_appearance(made);
    std::memcpy(picture, made.picture.data(), made.picture.size());
    std::memcpy(palette, made.palette.data(), made.palette.size());
}

}  // namespace png
