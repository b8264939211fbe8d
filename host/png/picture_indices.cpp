// The rules of a picture read from an indexed-colour file, once its
// palette indices and colour table are out of it: the same for the PNG
// reader of the host tools and for the advert maker's page, which decodes
// the file in the browser.
#include <cstddef>

#include "host/png/picture_png.hpp"
#include "host/advert/rule_text.hpp"
#include "platform/pc.hpp"

namespace png {

namespace {

constexpr int logo_colours = 22;  // colour table entries 0-21

struct Colour {
    int red, green, blue;
};

// The 6-bit level whose 8-bit form is `value`, or -1 if none is.
int dac_level(int value) {
    for (int level = 0; level < 64; ++level)
        if (platform::pc::dac_to_8bit(std::uint8_t(level)) == value) return level;
    return -1;
}

// Each pixel whose index the colour table has no entry for.
int indices_beyond(const std::uint8_t* picture, int colour_count, assets::Diagnostic* faults, int room) {
    int found = 0;
    for (int y = 0; y < assets::picture_height; ++y)
        for (int x = 0; x < assets::picture_width; ++x) {
            const int index = picture[y * assets::picture_width + x];
            if (index < colour_count) continue;
            if (found < room) {
                advert::fail(faults[found], "index %d is beyond the colour table's %d entries", index, colour_count);
                faults[found].x = x;
                faults[found].y = y;
            }
            ++found;
        }
    return found;
}

}  // namespace

bool picture_from_indices(const std::uint8_t* colours, int colour_count, PictureTables& tables,
                          assets::Diagnostic& diagnostic) {
    if (colour_count < logo_colours) {
        return advert::fail(diagnostic,
                    "the colour table has %d entries; it must hold the logo's colours, entries 0-%d",
                    colour_count, logo_colours - 1);
    }
    tables.palette.fill(0);
    for (int i = 0; i < colour_count; ++i) {
        const Colour c{colours[3 * i], colours[3 * i + 1], colours[3 * i + 2]};
        if (i >= logo_colours) {
            if (c.red | c.green | c.blue) {
                return advert::fail(diagnostic,
                            "colour table entry %d (%d, %d, %d) must be black, like every entry after %d", i,
                            c.red, c.green, c.blue, logo_colours - 1);
            }
            continue;
        }
        const int levels[3] = {dac_level(c.red), dac_level(c.green), dac_level(c.blue)};
        if (levels[0] < 0 || levels[1] < 0 || levels[2] < 0) {
            return advert::fail(diagnostic,
                        "colour table entry %d (%d, %d, %d) is not a DAC colour: each value must be one of "
                        "0, %d, %d, %d, ..., 255",
                        i, c.red, c.green, c.blue, platform::pc::dac_to_8bit(1), platform::pc::dac_to_8bit(2),
                        platform::pc::dac_to_8bit(3));
        }
        for (int k = 0; k < 3; ++k) tables.palette[std::size_t(3 * i + k)] = std::uint8_t(levels[k]);
    }
    if (indices_beyond(tables.picture.data(), colour_count, &diagnostic, 1) > 0) return false;
    return assets::check_palette(tables.palette.data(), diagnostic) &&
           assets::check_picture(tables.picture.data(), diagnostic);
}

int pixel_faults(const PictureTables& tables, int colour_count, assets::Diagnostic* faults, int room) {
    const int beyond = indices_beyond(tables.picture.data(), colour_count, faults, room);
    return beyond > 0 ? beyond : assets::picture_faults(tables.picture.data(), faults, room);
}

}  // namespace png
