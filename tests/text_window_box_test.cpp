/*
 * Checks the two building steps of the text window on their own: the box drawn into the text
 * layer, and the palette derived for the window. The layer tests share a fixture that fills a
 * buffer with a marker byte and has build_text_box draw into it before each test, so every test
 * starts from a fresh layer. The palette tests fill the low entries, call derive_palette, which
 * writes the ranges above them in the same palette, and read the results back as colours.
 */
#include <gtest/gtest.h>

#include <vector>

#include "assets/palette.hpp"
#include "support/builtin_advert.hpp"
#include "text_window/text_window.hpp"

namespace {
using namespace text_window;

// Larger than the part of the layer in use, so that a tail is left behind it where a write past
// the end shows up.
constexpr int layer_allocation = 80000;

struct BuiltLayer : ::testing::Test {
    std::vector<std::uint8_t> layer = std::vector<std::uint8_t>(layer_allocation, 0xEE);
    void SetUp() override { build_text_box(layer.data()); }
    std::uint8_t at(int x, int y) const { return layer[layer_width * y + x]; }
};

// The box covers x 0-139 and y 0-80, so 139 and 80 are its last border pixels and 140 and 81 the
// first cleared ones; the interior begins one pixel in and ends at (138, 79).
TEST_F(BuiltLayer, HoldsTheBoxValuesAtCornersEdgesAndOutside) {
    struct Case {
        int x, y;
        std::uint8_t value;
        const char* where;
    };
    const Case cases[] = {
        {0, 0, border_value, "top-left corner"},
        {139, 0, border_value, "top-right corner"},
        {0, 80, border_value, "bottom-left corner"},
        {139, 80, border_value, "bottom-right corner"},
        {70, 0, border_value, "top edge"},
        {0, 40, border_value, "left edge"},
        {139, 40, border_value, "right edge"},
        {1, 1, interior_value, "first interior pixel"},
        {138, 79, interior_value, "last interior pixel"},
        {140, 0, 0, "right of the box"},
        {0, 81, 0, "below the box"},
        {319, 199, 0, "last used byte"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(c.x, c.y), c.value) << c.where << " at x " << c.x << ", y " << c.y;
}

TEST_F(BuiltLayer, DrawsRowEightyAllBorder) {
    for (int x = 0; x < box_width; ++x)
        ASSERT_EQ(at(x, 80), border_value) << "first differing x " << x << ", y 80";
}

// The fixture's 0xEE shows both faults: a used byte that was skipped would still read 0xEE instead
// of 0, and a byte written past layer_used_bytes would no longer read 0xEE.
TEST_F(BuiltLayer, ClearsEveryUsedByteOutsideTheBoxAndLeavesTheRestOfTheBufferAlone) {
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < layer_width; ++x) {
            if (x < box_width && y < box_height) continue;
            ASSERT_EQ(at(x, y), 0) << "first differing x " << x << ", y " << y;
        }
    }
    for (int i = layer_used_bytes; i < layer_allocation; ++i) ASSERT_EQ(layer[i], 0xEE) << "byte " << i;
}

assets::Rgb entry(const assets::Palette& palette, int i) {
    return {palette.rgb[3 * i], palette.rgb[3 * i + 1], palette.rgb[3 * i + 2]};
}

TEST(DerivedPalette, TintsTheLogoColoursAndFillsTheWhiteAndInkRanges) {
    assets::Palette palette = builtin::stored_palette();
    derive_palette(palette, assets::red_tint);

    struct Range {
        int first, last;
        std::uint8_t red, green, blue;
        const char* what;
    };
    // Entry 32 + i is the tint of entry i, so entry 16 comes out at 48, and the black entries
    // 22-31 at 54-63 with red (0 + 63) / 2 = 31.
    const Range ranges[] = {
        {48, 48, 31, 0, 8, "tinted logo background"},
        {33, 33, 43, 13, 9, "tinted edge colour 1"},
        {40, 40, 47, 20, 12, "tinted lightest lettering"},
        {32, 32, 31, 0, 0, "tinted paper"},
        {54, 63, 31, 0, 0, "tinted black"},
        {64, 95, 63, 63, 63, "border"},
        {96, 127, 0, 0, 0, "never produced"},
        {128, 255, 63, 63, 63, "ink"},
    };
    for (const Range& r : ranges) {
        for (int i = r.first; i <= r.last; ++i) {
            const assets::Rgb c = entry(palette, i);
            EXPECT_TRUE(c.red == r.red && c.green == r.green && c.blue == r.blue)
                << r.what << ": entry " << i << " is (" << int(c.red) << ", " << int(c.green) << ", "
                << int(c.blue) << ")";
        }
    }
    // The palette is derived in place, so the source entries have to come through unchanged.
    for (int c = 0; c < 3 * range_entries; ++c)
        EXPECT_EQ(palette.rgb[c], builtin::stored_palette().rgb[c]) << "component " << c;
}

TEST(DerivedPalette, RaisesEveryTintedRedHalfwayToFullRoundingDown) {
    assets::Palette palette{};
    for (int i = 0; i < range_entries; ++i) {
        // Entry 2 has red 4, which gives 67 / 2 = 33 and shows the rounding; entry 3 has red 5,
        // which gives exactly 34. Green rises while blue falls, so the two swapped would be
        // noticed.
        palette.rgb[3 * i] = static_cast<std::uint8_t>(2 * i - i % 2);  // odd and even reds up to 61
        palette.rgb[3 * i + 1] = static_cast<std::uint8_t>(i);
        palette.rgb[3 * i + 2] = static_cast<std::uint8_t>(63 - i);
    }
    palette.rgb[3 * 31] = 63;
    derive_palette(palette, assets::red_tint);
    for (int i = 0; i < range_entries; ++i) {
        const assets::Rgb source = entry(palette, i);
        const assets::Rgb tinted = entry(palette, tinted_first + i);
        EXPECT_EQ(tinted.red, (source.red + 63) / 2) << "entry " << tinted_first + i;
        EXPECT_EQ(tinted.green, source.green) << "entry " << tinted_first + i;
        EXPECT_EQ(tinted.blue, source.blue) << "entry " << tinted_first + i;
    }
    EXPECT_EQ(entry(palette, 63).red, 63);
}

TEST(DerivedPalette, MovesEachComponentItsTintsAmountOfTheWayToItsTargetRoundingDown) {
    // Background colours (60, 10, 20), (0, 63, 1) and (63, 0, 62) under
    // targets (0, 40, 63), moved 48, 16 and 64 64ths of the way: all the way
    // leaves only the target, none of the way the colour itself.
    struct Case {
        const char* name;
        assets::Tint tint;
        assets::Rgb tinted[3];
    };
    // The final value is rounded down, not the step: red 63 moved 48 64ths towards 0 is 15.75 and
    // must give 15, where cutting the step of 47.25 to 47 would give 16. Green 10 moved 16 64ths
    // towards 40 is 17.5 and gives 17.
    const Case cases[] = {
        {"three amounts", {{0, 40, 63}, {48, 16, 64}}, {{15, 17, 63}, {0, 57, 63}, {15, 10, 63}}},
        {"no way at all", {{63, 63, 63}, {0, 0, 0}}, {{60, 10, 20}, {0, 63, 1}, {63, 0, 62}}},
        {"all the way", {{5, 6, 7}, {64, 64, 64}}, {{5, 6, 7}, {5, 6, 7}, {5, 6, 7}}},
        {"green glass", {{0, 63, 0}, {0, 32, 0}}, {{60, 36, 20}, {0, 63, 1}, {63, 31, 62}}},
    };
    for (const Case& c : cases) {
        assets::Palette palette{};
        const assets::Rgb colours[3] = {{60, 10, 20}, {0, 63, 1}, {63, 0, 62}};
        for (int i = 0; i < 3; ++i) {
            palette.rgb[3 * i] = colours[i].red;
            palette.rgb[3 * i + 1] = colours[i].green;
            palette.rgb[3 * i + 2] = colours[i].blue;
        }
        derive_palette(palette, c.tint);
        for (int i = 0; i < 3; ++i) {
            const assets::Rgb got = entry(palette, tinted_first + i), want = c.tinted[i];
            EXPECT_TRUE(got.red == want.red && got.green == want.green && got.blue == want.blue)
                << c.name << ": entry " << tinted_first + i << " is (" << int(got.red) << ", "
                << int(got.green) << ", " << int(got.blue) << "), not (" << int(want.red) << ", "
                << int(want.green) << ", " << int(want.blue) << ")";
        }
        // The border and the ink stay white whatever the tint.
        EXPECT_EQ(entry(palette, border_first).green, 63) << c.name;
        EXPECT_EQ(entry(palette, ink_first).blue, 63) << c.name;
    }
}

}  // namespace
