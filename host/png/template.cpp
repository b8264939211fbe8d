/*
 * Turns an advert's tables into files for editing (indexed PNGs, an RGBA logo, the message as
 * text) and reads an edited font picture back into the strip rows. On the way out, palette indices
 * go through one builder for each picture to the encoders in image; on the way back, RGBA pixels
 * are reduced to glyph_ink or 0. Both directions ask in_strip which rows hold letters, so row y of
 * the font stands for picture row font_strip_row + y in writing and reading alike. No state is
 * kept between calls.
 */
#include "host/png/template.hpp"

#include <cstdio>
#include <cstring>

#include "assets/glyph_table.hpp"
#include "host/advert/message_text.hpp"
#include "host/advert/rule_text.hpp"
#include "host/image/image.hpp"
#include "platform/pc.hpp"

namespace png {

namespace {

// Entries of the template's colour table for the strips, past the 32 the
// logo holds: a paint program shows the letters there, and whatever it
// does to the table, the reader tells them apart by their colours.
constexpr std::uint8_t paper_entry = 254, letters_entry = 255;

// Takes a row of the whole picture; a caller holding a row of the font file must add
// font_strip_row first.
bool in_strip(int y) {
    return (y >= assets::font_strip_row && y < assets::font_strip_row + assets::glyph_height) ||
           (y >= assets::second_strip_row && y < assets::second_strip_row + assets::glyph_height);
}

std::vector<std::uint8_t> picture_png(const assets::Tables& advert) {
    // Starts as zeros, which makes paper_entry black without being set; only the letters' entry
    // needs a colour of its own below.
    std::uint8_t dac[platform::dac_bytes] = {};
    std::memcpy(dac, advert.palette, 3 * assets::palette_range_entries);
    std::memset(dac + 3 * letters_entry, platform::pc::dac_level_mask, 3);
    // Filled with paper first, so rows that are neither logo nor strip come out black whatever the
    // advert holds there.
    image::IndexedImage picture{assets::picture_width, assets::picture_height,
                                std::vector<std::uint8_t>(std::size_t(assets::picture_bytes), paper_entry)};
    for (int y = 0; y < assets::picture_height; ++y)
        for (int x = 0; x < assets::picture_width; ++x) {
            const std::size_t at = std::size_t(y * assets::picture_width + x);
            if (y < assets::shown_picture_rows)
                picture.pixels[at] = advert.picture[at];
            else if (in_strip(y))
                picture.pixels[at] = advert.picture[at] == assets::glyph_ink ? letters_entry : paper_entry;
        }
    return image::encode_png(picture, dac, image::PngPacking::smallest);
}

// The logo alone: the box of its pixels that are not the top left one's
// colour (the background the fitter leaves around it), that colour
// transparent, each row shown as often as square pixels need.
std::vector<std::uint8_t> logo_png(const assets::Tables& advert) {
    const std::uint8_t background = advert.picture[0];
    // An empty box turned inside out: the first pixel found sets all four edges, and right stays
    // -1 when there is none.
    int left = assets::picture_width, right = -1, top = assets::shown_picture_rows, bottom = -1;
    for (int y = 0; y < assets::shown_picture_rows; ++y)
        for (int x = 0; x < assets::picture_width; ++x)
            if (advert.picture[y * assets::picture_width + x] != background) {
                if (x < left) left = x;
                if (x > right) right = x;
                if (y < top) top = y;
                if (y > bottom) bottom = y;
            }
    // A logo of one colour has no box; the top left pixel stands in for it, giving a fully
    // transparent picture one pixel wide instead of a negative width.
    if (right < 0) left = right = top = bottom = 0;
    // The edges are inclusive, hence the + 1: columns 10 to 12 are 3 wide.
    const int width = right - left + 1, rows = bottom - top + 1;
    const int height = image::scaled_height(rows, 1, true);
    std::vector<std::uint8_t> rgba(4 * std::size_t(width) * std::size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int index =
                advert.picture[(top + image::source_row(y, rows, height)) * assets::picture_width + left + x];
            // The buffer began as zeros, so a skipped pixel stays transparent black. This also
            // holds for background pixels enclosed by the logo.
            if (index == background) continue;
            std::uint8_t* p = rgba.data() + 4 * (std::size_t(y) * std::size_t(width) + std::size_t(x));
            for (int c = 0; c < 3; ++c) p[c] = platform::pc::dac_to_8bit(advert.palette[3 * index + c]);
            p[3] = 255;
        }
    return image::encode_rgba_png(width, height, rgba.data());
}

std::vector<std::uint8_t> font_png(const assets::Tables& advert) {
    std::uint8_t dac[platform::dac_bytes] = {};
    std::memset(dac + 3, platform::pc::dac_level_mask, 3);  // entry 1 white, entry 0 black
    image::IndexedImage font{font_width, both_strips,
                             std::vector<std::uint8_t>(std::size_t(font_width * both_strips), 0)};
    // Rows between the strips are skipped and keep entry 0; in strip rows the comparison's 0 or 1
    // is itself the palette entry.
    for (int y = 0; y < both_strips; ++y)
        for (int x = 0; x < font_width; ++x)
            if (in_strip(assets::font_strip_row + y))
                font.pixels[std::size_t(y * font_width + x)] =
                    advert.picture[(assets::font_strip_row + y) * assets::picture_width + x] ==
                    assets::glyph_ink;
    return image::encode_png(font, dac, image::PngPacking::smallest);
}

// Weighted by how bright each channel looks, in tenths: white gives 2550. Good only for comparing
// two colours, as the sum is not divided.
int lightness(const std::uint8_t* rgb) { return 3 * rgb[0] + 6 * rgb[1] + rgb[2]; }

}  // namespace

std::vector<std::uint8_t> template_picture_png(const assets::Tables& advert) { return picture_png(advert); }

std::vector<TemplateFile> template_of(const assets::Tables& advert) {
    // The text's size depends on the block's version: 1 has its own layout, any other number takes
    // that of block_v2.
    const std::size_t message_bytes =
        (advert.version == 1 ? assets::block_v1 : assets::block_v2).message_bytes;
    const std::string message = advert::message_text(advert.scroll_text, message_bytes);
    std::vector<TemplateFile> files;
    files.push_back({"picture.png", picture_png(advert)});
    files.push_back({"logo.png", logo_png(advert)});
    files.push_back({"font.png", font_png(advert)});
    files.push_back({"message.txt", {message.begin(), message.end()}});
    return files;
}

// Checks everything before the last loop writes to `picture`, so a false return leaves it as it
// was. `picture` points to the whole picture's first pixel, not to the strips.
bool read_font(const logo::Image& font, std::uint8_t* picture, assets::Faults& faults) {
    // The list may already hold faults from the caller; only those added here decide the result.
    const int before = faults.count();
    if (font.width != font_width || (font.height != first_strip_only && font.height != both_strips)) {
        advert::fail(faults.add(),
                     "the font must be %d x %d pixels (the first strip) or %d x %d (both, rows 0-5 "
                     "and %d-%d), not %d x %d",
                     font_width, first_strip_only, font_width, both_strips,
                     both_strips - assets::glyph_height, both_strips - 1, font.width, font.height);
        return false;
    }
    // Each pixel's colour as it shows over black, as 0xRRGGBB.
    std::vector<std::uint32_t> colour_of(std::size_t(font.width) * std::size_t(font.height));
    // Alpha is worked in with rounding: 255 at alpha 128 gives (32640 + 127) / 255 = 128. At alpha
    // 0 every channel becomes 0, so transparent pixels with different hidden colours count as one
    // black.
    for (std::size_t i = 0; i < colour_of.size(); ++i) {
        std::uint32_t colour = 0;
        for (int c = 0; c < 3; ++c)
            colour = colour << 8 |
                     std::uint32_t((font.rgba[4 * i + std::size_t(c)] * font.rgba[4 * i + 3] + 127) / 255);
        colour_of[i] = colour;
    }
    auto at = [&](int x, int y) {
        return colour_of[std::size_t(y) * std::size_t(font.width) + std::size_t(x)];
    };
    auto strip_row = [&](int y) { return in_strip(assets::font_strip_row + y); };
    // The two colours, and each further one named once with its cell.
    std::vector<std::uint32_t> colours;
    int ink = -1;
    for (int y = 0; y < font.height; ++y) {
        // In a file of 14 rows, rows 6 and 7 lie between the strips: stray colours there are
        // neither counted nor reported.
        if (!strip_row(y)) continue;
        for (int x = 0; x < font.width; ++x) {
            const std::uint32_t key = at(x, y);
            bool known = false;
            for (const std::uint32_t c : colours) known = known || c == key;
            if (known) continue;
            // Third and later colours join the list too, so their next pixels are found known and
            // add no second fault.
            colours.push_back(key);
            if (colours.size() <= 2) continue;
            assets::Diagnostic& fault = faults.add();
            const int cell = x / assets::glyph_width;
            char cell_name[48];
            if (y < assets::glyph_height)
                std::snprintf(cell_name, sizeof cell_name, "cell %d ('%c')", cell + 1,
                              assets::font_order[cell]);
            else
                std::snprintf(cell_name, sizeof cell_name, "cell %d of the second strip", cell + 1);
            // As large as the fault's own text, so a long message is cut short by snprintf.
            char said[sizeof fault.rule];
            std::snprintf(
                said, sizeof said,
                "%s: colour (%d, %d, %d) is a third; the font is drawn in two, the letters' and the "
                "paper's",
                cell_name, int(key >> 16), int(key >> 8 & 0xFF), int(key & 0xFF));
            advert::fail(fault, "");
            advert::append(fault, said);
            fault.x = x;
            fault.y = y;
        }
    }
    // Tested after the whole scan, so one run reports every surplus colour.
    if (faults.count() != before) return false;
    if (colours.size() == 1) {
        advert::fail(faults.add(), "the font is all one colour, (%d, %d, %d): it has no letters",
                     colours[0] >> 16, (colours[0] >> 8) & 0xFF, colours[0] & 0xFF);
        return false;
    }
    if (colours.size() == 2) {
        // The paper is the colour of most pixels: a glyph covers less than
        // half its cell, and column 7 of every cell is paper. Of two as
        // many, the darker is the paper.
        std::size_t count[2] = {0, 0};
        for (int y = 0; y < font.height; ++y) {
            if (!strip_row(y)) continue;
            for (int x = 0; x < font.width; ++x) ++count[at(x, y) == colours[1]];
        }
        auto light = [](std::uint32_t c) {
            const std::uint8_t p[3] = {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)};
            return lightness(p);
        };
        // The rarer colour is the ink: with 3000 pixels of colours[0] and 840 of colours[1], ink
        // is 1. On a tie the lighter one wins, and colours[0], the first met, if they are equally
        // light.
        ink = count[0] != count[1] ? (count[0] < count[1] ? 0 : 1)
                                   : (light(colours[1]) > light(colours[0]) ? 1 : 0);
    }
    // Writes strip rows only: after a file of 6 rows the second strip keeps what `picture` held
    // before.
    for (int y = 0; y < font.height; ++y) {
        if (!strip_row(y)) continue;
        for (int x = 0; x < font.width; ++x)
            picture[(assets::font_strip_row + y) * assets::picture_width + x] =
                ink >= 0 && at(x, y) == colours[std::size_t(ink)] ? assets::glyph_ink : 0;
    }
    return true;
}

}  // namespace png
