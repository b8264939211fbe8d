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
void indices_beyond(const std::uint8_t* picture, int colour_count, assets::Faults& faults) {
    for (int y = 0; y < assets::picture_height; ++y)
        for (int x = 0; x < assets::picture_width; ++x) {
            const int index = picture[y * assets::picture_width + x];
            if (index < colour_count) continue;
            assets::Diagnostic& fault = faults.add();
            advert::fail(fault, "index %d is beyond the colour table's %d entries", index, colour_count);
            fault.x = x;
            fault.y = y;
        }
}

}  // namespace

bool picture_from_indices(const std::uint8_t* colours, int colour_count, PictureTables& tables,
                          assets::Faults& faults) {
    const int before = faults.count();
    // Entries 0-31 are the logo's colours; the later ones are made at
    // start-up, so whatever the file holds there is left out, stored black.
    tables.palette.fill(0);
    const int stored = colour_count < assets::palette_range_entries ? colour_count : assets::palette_range_entries;
    for (int i = 0; i < stored; ++i) {
        const Colour c{colours[3 * i], colours[3 * i + 1], colours[3 * i + 2]};
        const int levels[3] = {dac_level(c.red), dac_level(c.green), dac_level(c.blue)};
        if (levels[0] < 0 || levels[1] < 0 || levels[2] < 0) {
            advert::fail(faults.add(),
                         "colour table entry %d (%d, %d, %d) is not a DAC colour: each value must be one of "
                         "0, %d, %d, %d, ..., 255",
                         i, c.red, c.green, c.blue, platform::pc::dac_to_8bit(1), platform::pc::dac_to_8bit(2),
                         platform::pc::dac_to_8bit(3));
            continue;
        }
        for (int k = 0; k < 3; ++k) tables.palette[std::size_t(3 * i + k)] = std::uint8_t(levels[k]);
    }
    indices_beyond(tables.picture.data(), colour_count, faults);
    assets::custom_picture_faults(tables.picture.data(), faults);
    return faults.count() == before;
}

}  // namespace png
