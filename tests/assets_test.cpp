// The built-in picture, palette and sine table keep to the rules the passes
// rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "assets/layout.hpp"
#include "assets/palette.hpp"
#include "assets/sine_table.hpp"
#include "support/builtin_advert.hpp"

namespace {

using builtin::picture;

// Pixels are stored row by row, 320 one-byte palette indices to a row, so pixel(8, 10) reads byte
// 3208. Nothing checks x: 320 would quietly read the first pixel of the next row.
std::uint8_t pixel(int x, int y) { return picture[std::size_t(320 * y + x)]; }

TEST(Picture, LogoAreaHoldsOnlyLogoIndicesOnItsBackground) {
    for (int y = 0; y < assets::logo_rows; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int v = pixel(x, y);
            ASSERT_TRUE(v >= 1 && v <= 21) << "index " << v << " at x " << x << ", y " << y;
            // The lettering box is inclusive on all four sides; outside it only index 16, the
            // background, is accepted.
            const bool inside = y >= 10 && y <= 56 && x >= 8 && x <= 316;
            if (!inside) {
                ASSERT_EQ(v, 16) << "lettering outside its bounds at x " << x << ", y " << y;
            }
        }
    }
}

TEST(Picture, RowsAroundTheFontStripArePaperAndTheStripIsInkOrPaper) {
    for (int y = 76; y < 100; ++y) {
        const bool strip = y >= 78 && y <= 83;
        for (int x = 0; x < 320; ++x) {
            const int v = pixel(x, y);
            if (strip) {
                ASSERT_TRUE(v == 0 || v == 0x80) << "index " << v << " at x " << x << ", y " << y;
                // The last column of each 8-pixel cell (x = 7, 15, ... 319) must stay blank, which
                // keeps neighbouring glyphs from touching.
                if (x % 8 == 7) {
                    ASSERT_EQ(v, 0) << "spacing column inked at x " << x << ", y " << y;
                }
            } else {
                ASSERT_EQ(v, 0) << "at x " << x << ", y " << y;
            }
        }
    }
}

TEST(Picture, LetteringUsesEveryToneOfItsShading) {
    std::set<int> used;
    for (int y = 10; y <= 56; ++y)
        for (int x = 8; x <= 316; ++x) used.insert(pixel(x, y));
    // Only the main tones 5 to 13 are required here, so dropping another index from the lettering
    // does not fail this test.
    for (int v = 5; v <= 13; ++v) EXPECT_TRUE(used.count(v)) << "index " << v << " unused";
}

TEST(Picture, LetteringRunsFromLightAtTheTopToDarkBelow) {
    // The average row of each tone of the ramp 8-13 falls as the tone darkens,
    // and the darkest tones 5-7 lie below the ramp's lightest.
    std::map<int, double> sum, count;
    for (int y = 10; y <= 56; ++y)
        for (int x = 8; x <= 316; ++x) {
            const int v = pixel(x, y);
            sum[v] += y;
            count[v] += 1;
        }
    // A tone that never occurs gives 0 / 0, which is NaN. Comparisons with NaN are false, so a
    // missing tone fails the expectations below instead of slipping through.
    auto mean_row = [&](int v) { return sum[v] / count[v]; };
    // Rows count downwards, so a smaller mean row means higher on the screen.
    for (int v = 8; v < 13; ++v) EXPECT_LT(mean_row(v), mean_row(v + 1)) << "tones " << v << " and " << v + 1;
    for (int v = 5; v <= 7; ++v) EXPECT_GT(mean_row(v), mean_row(8)) << "tone " << v;
}

TEST(Picture, EdgeTonesAreScatteredMostlyOverTheUpperHalf) {
    // Both start outside the scanned rows 10 to 56. If no lettering is found, top stays 100 and
    // bottom -1, and the assertion after the scan stops the test.
    int top = 100, bottom = -1;
    for (int y = 10; y <= 56; ++y)
        for (int x = 8; x <= 316; ++x)
            if (pixel(x, y) != 16) top = std::min(top, y), bottom = std::max(bottom, y);
    ASSERT_LE(top, bottom);
    // The middle row counts as upper: for rows 10 to 56 the middle is 33, giving 24 upper rows and
    // 23 lower ones.
    const int middle = (top + bottom) / 2;
    int upper = 0, lower = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = 8; x <= 316; ++x) {
            const int v = pixel(x, y);
            // Edge tones are the logo indices left over once the background 16 and the main tones
            // 5 to 13 are taken out.
            const bool edge = (v >= 1 && v <= 4) || v == 14 || v == 15 || (v >= 17 && v <= 21);
            if (edge) ++(y <= middle ? upper : lower);
        }
    EXPECT_GT(upper, 0);
    EXPECT_GT(upper, lower);
}

TEST(Picture, SignatureSitsBeneathTheMiddleInTheDarkTones) {
    int dark = 0;
    // The box holds 6 rows of 29 pixels, 174 in all; each pixel with index 5 to 7 adds one to the
    // count.
    for (int y = 43; y <= 48; ++y)
        for (int x = 144; x <= 172; ++x) dark += pixel(x, y) >= 5 && pixel(x, y) <= 7;
    EXPECT_GT(dark, 10);
}

// The parameter is a cell number from 0 to 39. Cell n starts at x = 8n, so the 40 cells fill the
// 320-pixel row exactly.
class Glyph : public testing::TestWithParam<int> {};

// Which rows and columns of its cell a glyph inks.
struct Ink {
    bool row[6] = {};
    bool column[8] = {};
};

// Projects a cell onto its rows and columns: one inked pixel marks both its row and its column.
// Rows are relative to y 78, the top of the strip.
Ink ink_of(int cell) {
    Ink ink;
    for (int dy = 0; dy < 6; ++dy)
        for (int dx = 0; dx < 8; ++dx)
            if (pixel(8 * cell + dx, 78 + dy) == 0x80) ink.row[dy] = ink.column[dx] = true;
    return ink;
}

// A character's position is its cell number: 'a' is 0, '0' is 26 and '.' is 39. The order must
// match the strip in the picture.
constexpr const char* font_order = "abcdefghijklmnopqrstuvwxyz0123456789!-/.";
// Glyphs that must ink the top row of their cell. Those not listed, digits included, must leave it
// blank, except '-' and '.', which are checked pixel by pixel.
constexpr const char* tall_glyphs = "adefjkoprtuy!/";

TEST_P(Glyph, KeepsItsCellGeometry) {
    const int cell = GetParam();
    const char glyph = font_order[cell];
    const Ink ink = ink_of(cell);
    if (glyph == '-' || glyph == '.') {
        // Both are solid blocks on rows 2 to 4: the dash covers columns 0 to 5, the dot columns 1
        // to 4.
        const int first = glyph == '-' ? 0 : 1, last = glyph == '-' ? 5 : 4;
        for (int dy = 0; dy < 6; ++dy)
            for (int dx = 0; dx < 8; ++dx) {
                const bool solid = dy >= 2 && dy <= 4 && dx >= first && dx <= last;
                EXPECT_EQ(pixel(8 * cell + dx, 78 + dy), solid ? 0x80 : 0)
                    << glyph << " at " << dx << ", " << dy;
            }
        // These two never reach row 5, so the general check below would reject them.
        return;
    }
    const bool tall = std::string(tall_glyphs).find(glyph) != std::string::npos;
    EXPECT_EQ(ink.row[0], tall) << "glyph " << glyph;
    EXPECT_TRUE(ink.row[5]) << "glyph " << glyph << " must reach the bottom row";
    EXPECT_FALSE(ink.column[7]) << "glyph " << glyph;
}

// GoogleTest allows only letters, digits and underscores in parameter names, so '!' is named
// cell36.
INSTANTIATE_TEST_SUITE_P(AllCells, Glyph, testing::Range(0, 40), [](const testing::TestParamInfo<int>& info) {
    const char c = font_order[info.param];
    return std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c)
                                                       : "cell" + std::to_string(info.param);
});

TEST(Palette, StoredEntriesAreTheLogoColoursThenBlack) {
    const assets::Palette& p = builtin::stored_palette();
    // A few entries written out, against a typo in the table.
    const std::uint8_t expected[][4] = {{0, 0, 0, 0},   {1, 24, 13, 9}, {8, 31, 20, 12},
                                        {13, 19, 3, 9}, {16, 0, 0, 8},  {21, 29, 16, 11}};
    for (const auto& e : expected) {
        EXPECT_EQ(p.rgb[3 * e[0] + 0], e[1]) << "entry " << int(e[0]);
        EXPECT_EQ(p.rgb[3 * e[0] + 1], e[2]) << "entry " << int(e[0]);
        EXPECT_EQ(p.rgb[3 * e[0] + 2], e[3]) << "entry " << int(e[0]);
    }
    for (int i = 0; i < 768; ++i) {
        EXPECT_LE(p.rgb[i], 31) << "component " << i;
        // Entries 0 to 21 take the first 66 components; from there on all must be zero.
        if (i >= 3 * 22) {
            EXPECT_EQ(p.rgb[i], 0) << "entry " << i / 3 << " must be black";
        }
    }
}

// floor(255 sin(i degrees)) on the exact value. The sine is rational only
// where 255 sin is a whole or half number; everywhere else it is irrational,
// so a long double lands on the correct side of the floor as long as it is
// not within rounding of a whole number, which the test also checks.
long exact_floor_255_sin(int degrees) {
    // At 0, 90, 180 and 270 degrees the exact value is whole, so a tiny rounding error could push
    // the floor down by one. These angles are answered without computing.
    switch (degrees) {
        case 0:
        case 180: return 0;
        case 30:
        case 150: return 127;  // 127.5
        case 210:
        case 330: return -128;  // -127.5
        case 90: return 255;
        case 270: return -255;
    }
    const long double value = 255.0L * std::sin(static_cast<long double>(degrees) *
                                                3.14159265358979323846264338327950288L / 180.0L);
    const long double below = std::floor(value);
    EXPECT_GT(value - below, 1e-9L) << "entry " << degrees << " too close to a whole number";
    EXPECT_LT(value - below, 1 - 1e-9L) << "entry " << degrees << " too close to a whole number";
    return static_cast<long>(below);
}

TEST(SineTable, EveryEntryIsTheFloorOf255TimesTheSine) {
    for (int i = 0; i < 360; ++i)
        EXPECT_EQ(assets::sine_table[std::size_t(i)], exact_floor_255_sin(i)) << "entry " << i;
}

// Floor rounds towards minus infinity: 255 sin 1° is about 4.45 and gives 4, while at 181° about
// -4.45 gives -5.
TEST(SineTable, FloorMakesTheNegativeHalfNoMirrorImage) {
    const auto& s = assets::sine_table;
    EXPECT_EQ(s[1], 4);
    EXPECT_EQ(s[181], -5);
    EXPECT_EQ(s[30], 127);
    EXPECT_EQ(s[210], -128);
    EXPECT_EQ(s[359], -5);
    int lowest = 0;
    for (int i = 0; i < 360; ++i) lowest += s[std::size_t(i)] == -255;
    // Values from -255 up to but not including -254 floor to -255, which covers 265° to 275°: 11
    // entries, against a single 255 at 90°.
    EXPECT_EQ(lowest, 11);
}

}  // namespace
