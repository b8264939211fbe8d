#include "host/logo/choices.hpp"

#include "host/logo/palette.hpp"

namespace logo {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The intro's own window moves red halfway to full (32 of 64); a tint of
// another colour moves each component by as much of that as its level is
// of full.
constexpr int full_amount = assets::tint_whole / 2;

}  // namespace

bool read_colour(const std::string& text, Rgb& colour) {
    const std::size_t start = !text.empty() && text[0] == '#' ? 1 : 0;
    if (text.size() != start + 6) return false;
    int value[3];
    for (int c = 0; c < 3; ++c) {
        const int high = hex_digit(text[start + 2 * c]), low = hex_digit(text[start + 2 * c + 1]);
        if (high < 0 || low < 0) return false;
        value[c] = high * 16 + low;
    }
    colour = {std::uint8_t(value[0]), std::uint8_t(value[1]), std::uint8_t(value[2])};
    return true;
}

assets::Tint tint_of_colour(Rgb colour) {
    const Rgb levels = to_levels(colour);
    const std::uint8_t target[3] = {levels.red, levels.green, levels.blue};
    assets::Tint tint{};
    for (int c = 0; c < 3; ++c) {
        tint.target[c] = target[c];
        tint.amount[c] = std::uint8_t((full_amount * target[c] + platform::pc::dac_level_mask / 2) /
                                      platform::pc::dac_level_mask);
    }
    return tint;
}

// Chosen by looking at each over logos of every kind: the primaries and
// their mixes at the red window's strength; amber's green at two thirds so
// that it reads as amber and not yellow; grey lifts all three less, as a
// lift of all three washes a logo out sooner than one of a single colour.
const NamedTint named_tints[] = {
    {"red", assets::red_tint},
    {"green", {{0, 63, 0}, {0, 32, 0}}},
    {"blue", {{0, 0, 63}, {0, 0, 32}}},
    {"amber", {{63, 42, 0}, {32, 21, 0}}},
    {"cyan", {{0, 63, 63}, {0, 32, 32}}},
    {"magenta", {{63, 0, 63}, {32, 0, 32}}},
    {"grey", {{63, 63, 63}, {20, 20, 20}}},
};
const std::size_t named_tint_count = sizeof named_tints / sizeof named_tints[0];

bool read_tint(const std::string& text, assets::Tint& tint) {
    for (std::size_t i = 0; i < named_tint_count; ++i)
        if (text == named_tints[i].name) {
            tint = named_tints[i].tint;
            return true;
        }
    Rgb colour;
    if (!read_colour(text, colour)) return false;
    tint = tint_of_colour(colour);
    return true;
}

std::string tint_names() {
    std::string names;
    for (std::size_t i = 0; i < named_tint_count; ++i)
        names += std::string(i ? ", " : "") + named_tints[i].name;
    return names;
}

bool read_dither(const std::string& text, Dither& dither) {
    if (text == "none")
        dither = Dither::none;
    else if (text == "ordered")
        dither = Dither::ordered;
    else if (text == "diffuse")
        dither = Dither::diffuse;
    else
        return false;
    return true;
}

}  // namespace logo
