// Made adverts, version-2 blocks of what only a made advert may hold, for
// the tests and the system tests' phosphor-test-advert: messages of other
// shapes, other tints, the second font strip (src/assets/font_extra.txt)
// and its characters, logo colours the built-in advert never uses.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/advert.hpp"
#include "assets/glyph_table.hpp"
#include "assets/layout.hpp"
#include "assets/tint.hpp"
#include "assets/utf8.hpp"
#include "host/advert/maker_font.hpp"

namespace made {

struct Advert {
    std::string name;
    std::vector<std::uint8_t> picture, palette, window, message;
    assets::Tables tables() const {
        return {2, picture.data(), palette.data(), window.data(), message.data()};
    }
};

// The second strip as font_extra.txt draws it, into the picture's rows 86-91.
inline void draw_second_strip(std::vector<std::uint8_t>& picture) {
    std::ifstream in(PHOSPHOR_SOURCE_DIR "/src/assets/font_extra.txt");
    if (!in) throw std::runtime_error("cannot read src/assets/font_extra.txt");
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && (line[0] == '.' || line[0] == '#') && line.rfind("# ", 0) != 0 && line != "#")
            rows.push_back(line);
    if (rows.size() != std::size_t(assets::glyph_cells * assets::glyph_height))
        throw std::runtime_error("font_extra.txt holds " + std::to_string(rows.size()) + " glyph rows");
    for (int cell = 0; cell < assets::glyph_cells; ++cell)
        for (int dy = 0; dy < assets::glyph_height; ++dy)
            for (int dx = 0; dx < assets::glyph_ink_columns; ++dx)
                picture[std::size_t(assets::cell_offset(assets::glyph_cells + cell) +
                                    assets::picture_width * dy + dx)] =
                    rows[std::size_t(assets::glyph_height * cell + dy)][std::size_t(dx)] == '#'
                        ? assets::glyph_ink
                        : 0;
}

// Text in UTF-8 as the message stores it, a byte a character
// (assets::byte_of_character); a character of neither strip is a fault of
// the test.
inline std::string stored(const std::string& text) {
    std::string bytes;
    for (std::size_t at = 0; at < text.size();) {
        const assets::Utf8Character c = assets::read_utf8(text.data() + at, text.size() - at);
        const int byte = c.valid ? assets::byte_of_character(c.code_point) : -1;
        if (byte < 0) throw std::runtime_error("no stored byte for a character of \"" + text + "\"");
        bytes += char(byte);
        at += std::size_t(c.length);
    }
    return bytes;
}

// What a fault of a character the font lacks adds, the first time: the
// characters the font has.
inline const std::string font_has =
    "; it has a-z 0-9 ! - / . : ; , ' \" ? ( ) [ ] < > @ # & * + = _ % $ \u20AC \u00E9 \u00E8 \u00EA \u00E0 "
    "\u00E1 "
    "\u00ED \u00F3 \u00FA \u00FB \u00E4 \u00F6 \u00FC \u00DF \u00F1 \u00E7 \u00E5 \u00F8 \u00E6 and the "
    "space";

// A message field of pages of lines: each line's text from position 0,
// bytes as stored (the second strip's cell k is 80h + k).
inline std::vector<std::uint8_t> message_of(const std::vector<std::vector<std::string>>& pages) {
    std::vector<std::uint8_t> field(assets::message_field_bytes, 0);
    std::size_t at = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        for (const std::string& line : pages[p]) {
            std::memset(field.data() + at, ' ', assets::line_positions);
            std::memcpy(field.data() + at, line.data(), line.size());
            field[at + assets::line_positions] = assets::end_of_line;
            at += assets::line_bytes;
        }
        field[at++] = p + 1 == pages.size() ? assets::end_of_message : assets::end_of_page;
    }
    return field;
}

// The built-in picture and palette with what only a made advert may hold:
// the second strip, logo pixels of index 0 and 22-31 in bright colours,
// and rows that never reach the screen filled with other indices.
inline Advert based_on_builtin(const std::string& name, const assets::Tint& tint) {
    const assets::Tables builtin = assets::tables_of_block(assets::builtin_block);
    Advert advert;
    advert.name = name;
    advert.picture.assign(builtin.picture, builtin.picture + assets::picture_bytes);
    advert.palette.assign(builtin.palette, builtin.palette + platform::dac_bytes);
    const assets::WindowTable window = assets::window_of(tint);
    advert.window.assign(window.bytes, window.bytes + assets::window_table_bytes);
    draw_second_strip(advert.picture);
    for (int entry = 22; entry < 32; ++entry) {
        advert.palette[std::size_t(3 * entry)] = std::uint8_t(63 - 2 * (entry - 22));
        advert.palette[std::size_t(3 * entry + 1)] = std::uint8_t(6 * (entry - 22));
        advert.palette[std::size_t(3 * entry + 2)] = 63;
    }
    // A band of the new colours and black across the logo, and the free rows.
    for (int x = 0; x < assets::picture_width; ++x) {
        for (int y = 40; y < 44; ++y)
            advert.picture[std::size_t(y * assets::picture_width + x)] = std::uint8_t(22 + x % 10);
        advert.picture[std::size_t(44 * assets::picture_width + x)] = 0;
        for (const int y : {64, 70, 77, 84, 85, 92, 99})
            advert.picture[std::size_t(y * assets::picture_width + x)] = std::uint8_t(x * 7 + y);
    }
    return advert;
}

// A line of the second strip's cells from `first`, and one of the first
// strip's, as stored.
inline std::string second_strip_line(int first, int count) {
    std::string line;
    for (int k = 0; k < count; ++k) line += char(assets::second_strip_first_byte + first + k);
    return line;
}

// The adverts the system tests play on every platform.
inline std::vector<Advert> adverts() {
    std::vector<Advert> all;
    // One page of one line, in cyan: its page comes again after 84 frames.
    Advert one = based_on_builtin("one_line", {{0, 50, 63}, {0, 24, 40}});
    one.message = message_of({{"telnet" + second_strip_line(0, 11)}});
    all.push_back(one);
    // Sixteen pages of six lines, the whole message field, in amber.
    Advert sixteen = based_on_builtin("sixteen_pages", {{63, 40, 0}, {32, 24, 8}});
    std::vector<std::vector<std::string>> pages;
    for (int p = 0; p < assets::most_pages; ++p) {
        std::vector<std::string> lines;
        for (int j = 0; j < assets::page_lines; ++j)
            lines.push_back(j % 2 == 0 ? "page " + std::to_string(p + 1) + " line " + std::to_string(j + 1)
                                       : second_strip_line((p * 6 + j) % 24, 16));
        pages.push_back(lines);
    }
    sixteen.message = message_of(pages);
    all.push_back(sixteen);
    // Pages of 2, 1, 5 and 3 lines, under a grey lift of all three colours.
    Advert short_pages = based_on_builtin("short_pages", {{63, 63, 63}, {20, 20, 20}});
    short_pages.message = message_of({{"kettle bbs", second_strip_line(22, 17)},
                                      {"one line"},
                                      {"a", "bb", "ccc", "dddd", "eeeee"},
                                      {"telnet", "kettle.example", second_strip_line(0, 8)}});
    all.push_back(short_pages);
    // A board of today in the maker's font: its addresses, an apostrophe,
    // and every character of the second strip, in the built-in red.
    Advert today = based_on_builtin("board_of_today", {{63, 0, 0}, {32, 0, 0}});
    advert::draw_maker_font(today.picture.data());
    today.message =
        message_of({{"kettle bbs", "telnet", stored("kettle.ex:2323"), stored("sysop@kettle.org"),
                     stored("fido 1:105/42"), stored("the sysop's den")},
                    {second_strip_line(0, 17), second_strip_line(17, 17), second_strip_line(34, 6)}});
    all.push_back(today);
    return all;
}

}  // namespace made
