// The logo fitter: the size a picture takes in the area (squashed for
// square pixels or not), the area filter's averages, and a table of logos
// of every kind, each fitted within the intro's needs: indices below 32,
// the rows below 64 untouched, flat art in its own colours, and the same
// bytes every time.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/logo/decode.hpp"
#include "host/logo/logo.hpp"
#include "host/logo/palette.hpp"
#include "host/logo/scale.hpp"
#include "support/case_names.hpp"
#include "support/logo_cases.hpp"
#include "support/logo_result.hpp"

namespace {

using logo::Image;
using logo::Size;

struct SizeCase {
    int width, height;
    bool squash;
    Size fitted;
};
void PrintTo(const SizeCase& c, std::ostream* out) {
    testing_support::print_case(out, c.squash ? "squashed" : "pixel for pixel", "width", c.width, "height",
                                c.height, "fitted",
                                std::to_string(c.fitted.width) + "x" + std::to_string(c.fitted.height));
}

class FittedSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(FittedSizes, KeepTheShapeWithinTheArea) {
    const SizeCase& c = GetParam();
    EXPECT_EQ(logo::fitted_size(c.width, c.height, c.squash, {logo::area_width, logo::area_rows}), c.fitted);
}

INSTANTIATE_TEST_SUITE_P(Logo, FittedSizes,
                         testing::Values(
                             // Square pixels: 5/6 of the height, never scaled up.
                             SizeCase{300, 48, true, {300, 40}}, SizeCase{6, 6, true, {6, 5}},
                             SizeCase{1, 1, true, {1, 1}}, SizeCase{320, 76, true, {320, 63}},
                             SizeCase{320, 77, true, {320, 64}},
                             // Larger: the side that meets the area first decides.
                             SizeCase{640, 100, true, {320, 42}}, SizeCase{1000, 1000, true, {77, 64}},
                             SizeCase{5000, 10, true, {320, 1}}, SizeCase{10, 5000, true, {1, 64}},
                             // Pixel for pixel.
                             SizeCase{300, 48, false, {300, 48}}, SizeCase{320, 64, false, {320, 64}},
                             SizeCase{320, 65, false, {315, 64}}, SizeCase{1000, 1000, false, {64, 64}}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height) +
                                    (info.param.squash ? "_squashed" : "_pixel_for_pixel");
                         });

Image row_of(std::initializer_list<logo_cases::Rgba> pixels) {
    Image image = logo_cases::canvas(int(pixels.size()), 1, {});
    int x = 0;
    for (const auto& p : pixels) logo_cases::put(image, x++, 0, p);
    return image;
}

std::vector<int> pixel(const Image& image, int x, int y) {
    const std::uint8_t* p = image.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// Three pixels into two: each new one is two thirds of its outer pixel and
// one third of the middle one.
TEST(LogoAreaFilter, WeighsEachPixelByItsOverlap) {
    const Image image = row_of({{30, 0, 90, 255}, {60, 255, 0, 255}, {0, 120, 30, 255}});
    const Image out = logo::scale_down(image, {2, 1});
    EXPECT_EQ(pixel(out, 0, 0), (std::vector<int>{40, 85, 60, 255}));
    EXPECT_EQ(pixel(out, 1, 0), (std::vector<int>{20, 165, 20, 255}));
}

// A transparent pixel lends the average its transparency, not its colour:
// an edge against nothing keeps the colour of the edge.
TEST(LogoAreaFilter, TransparentPixelsDoNotDarkenTheEdge) {
    const Image image = row_of({{200, 100, 50, 255}, {0, 0, 0, 0}, {200, 100, 50, 128}, {0, 0, 0, 0}});
    const Image out = logo::scale_down(image, {2, 1});
    EXPECT_EQ(pixel(out, 0, 0), (std::vector<int>{200, 100, 50, 128}));
    EXPECT_EQ(pixel(out, 1, 0), (std::vector<int>{200, 100, 50, 64}));
    const Image nothing = logo::scale_down(row_of({{9, 9, 9, 0}, {9, 9, 9, 0}}), {1, 1});
    EXPECT_EQ(pixel(nothing, 0, 0)[3], 0);
}

// Six rows into five, the squash of a square-pixel picture: new row y
// covers old rows 6y/5 to 6(y+1)/5, so the rows' shares are 5 and 1, 4
// and 2, 3 and 3, ... sixths.
TEST(LogoAreaFilter, SquashesSixRowsIntoFive) {
    Image image = logo_cases::canvas(1, 6, {});
    for (int y = 0; y < 6; ++y) logo_cases::put(image, 0, y, {std::uint8_t(y * 50), 0, 0, 255});
    const Image out = logo::scale_down(image, {1, 5});
    // (5*0 + 1*50)/6, (4*50 + 2*100)/6, (3*100 + 3*150)/6, (2*150 + 4*200)/6, (1*200 + 5*250)/6, rounded.
    const int expected[5] = {8, 67, 125, 183, 242};
    for (int y = 0; y < 5; ++y) EXPECT_EQ(out.pixel(0, y)[0], expected[y]) << "row " << y;
}

// A pixel less than an eighth opaque is background; one at an eighth is
// blended over the background and kept.
TEST(LogoFit, AlphaBelowAnEighthIsBackground) {
    const Image image = row_of({{255, 255, 255, 31}, {255, 255, 255, 32}});
    logo::Options options;
    options.squash = false;
    const logo::Fitted fitted = logo::fit(image, options);
    const std::uint8_t* row = fitted.indices.data() + fitted.y * logo::area_width + fitted.x;
    EXPECT_EQ(row[0], logo::background_index);
    ASSERT_NE(row[1], logo::background_index);
    // White at 32/255 over black: 8-bit 32, DAC level 8.
    EXPECT_EQ(fitted.levels[3 * row[1]], 8);
}

TEST(LogoFit, APictureWithoutPixelsLeavesTheAreaBackground) {
    logo::Options options;
    options.background = {255, 0, 0};
    const logo::Fitted fitted = logo::fit(Image{}, options);
    EXPECT_EQ(fitted.used_colours, 1);
    EXPECT_EQ((std::vector<int>{fitted.levels[0], fitted.levels[1], fitted.levels[2]}),
              (std::vector<int>{63, 0, 0}));
    for (std::uint8_t index : fitted.indices) ASSERT_EQ(index, logo::background_index);
}

// The picture's colours as the fitted logo must keep them: each pixel over
// the background (or background itself), at the DAC's levels.
std::set<std::uint32_t> own_levels(const Image& image, const logo::Options& options) {
    const logo::Rgb background = logo::to_levels(options.background), shown = logo::shown(background);
    auto key = [](logo::Rgb l) { return std::uint32_t(l.red) << 16 | l.green << 8 | l.blue; };
    std::set<std::uint32_t> levels{key(background)};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.pixel(x, y);
            const logo::Rgb own = logo::to_levels({p[0], p[1], p[2]});
            if (p[3] < logo::transparent_below || (options.key_background && own == background)) continue;
            auto blend = [&](int c, int b) {
                return std::uint8_t((c * p[3] + b * (255 - p[3]) + 127) / 255);
            };
            levels.insert(key(logo::to_levels(
                {blend(p[0], shown.red), blend(p[1], shown.green), blend(p[2], shown.blue)})));
        }
    return levels;
}

class Logos : public testing::TestWithParam<logo_cases::Case> {
   protected:
    void SetUp() override {
        const logo_cases::Case& c = GetParam();
        const std::vector<std::uint8_t> file = c.file();
        std::string error;
        ASSERT_TRUE(logo::decode(file.data(), file.size(), image, error)) << error;
        fitted = logo::fit(image, c.options);
    }
    Image image;
    logo::Fitted fitted;
};

TEST_P(Logos, FitTheAreaCentredInAtMost32Colours) {
    const logo::Size size = logo::fitted_size(image.width, image.height, GetParam().options.squash,
                                              {logo::area_width, logo::area_rows});
    EXPECT_EQ(fitted.width, size.width);
    EXPECT_EQ(fitted.height, size.height);
    EXPECT_EQ(fitted.x, (logo::area_width - size.width) / 2);
    EXPECT_EQ(fitted.y, (logo::area_rows - size.height) / 2);
    ASSERT_GE(fitted.used_colours, 1);
    ASSERT_LE(fitted.used_colours, logo::colour_count);
    EXPECT_EQ(logo::to_levels(GetParam().options.background),
              (logo::Rgb{fitted.levels[0], fitted.levels[1], fitted.levels[2]}));
    for (int i = 0; i < 3 * logo::colour_count; ++i) {
        EXPECT_LE(fitted.levels[i], 63) << "entry " << i / 3;
        if (i >= 3 * fitted.used_colours) {
            EXPECT_EQ(fitted.levels[i], 0) << "unused entry " << i / 3;
        }
    }
    for (int y = 0; y < logo::area_rows; ++y)
        for (int x = 0; x < logo::area_width; ++x) {
            const int index = fitted.indices[std::size_t(y) * logo::area_width + x];
            ASSERT_LT(index, fitted.used_colours) << "at (" << x << ", " << y << ")";
            const bool inside =
                x >= fitted.x && x < fitted.x + fitted.width && y >= fitted.y && y < fitted.y + fitted.height;
            if (!inside) {
                ASSERT_EQ(index, logo::background_index) << "outside the logo at (" << x << ", " << y << ")";
            }
        }
}

TEST_P(Logos, LeaveThePicturesRowsFrom64On) {
    std::vector<std::uint8_t> picture(assets::picture_bytes);
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = std::uint8_t(0x80 | (i * 7));
    const std::vector<std::uint8_t> before = picture;
    logo::place(fitted, picture.data());
    for (int y = 0; y < assets::picture_height; ++y)
        for (int x = 0; x < assets::picture_width; ++x) {
            const std::size_t i = std::size_t(y) * assets::picture_width + x;
            if (y < logo::area_rows) {
                ASSERT_EQ(picture[i], fitted.indices[i]) << "at (" << x << ", " << y << ")";
            } else {
                ASSERT_EQ(picture[i], before[i]) << "at (" << x << ", " << y << ")";
            }
        }
}

TEST_P(Logos, GiveTheSameBytesEachTime) {
    EXPECT_EQ(logo_result::bytes_of(logo::fit(image, GetParam().options)), logo_result::bytes_of(fitted));
}

INSTANTIATE_TEST_SUITE_P(Logo, Logos, testing::ValuesIn(logo_cases::all()), testing_support::case_name);

// The logos of no more colours than the advert holds.
class FlatLogos : public Logos {};

std::vector<logo_cases::Case> flat_cases() {
    std::vector<logo_cases::Case> flat;
    for (const logo_cases::Case& c : logo_cases::all())
        if (c.flat) flat.push_back(c);
    return flat;
}

TEST_P(FlatLogos, KeepTheirOwnColours) {
    const logo_cases::Case& c = GetParam();
    ASSERT_TRUE(fitted.exact);
    std::set<std::uint32_t> palette;
    for (int e = 0; e < fitted.used_colours; ++e)
        palette.insert(std::uint32_t(fitted.levels[3 * e]) << 16 | fitted.levels[3 * e + 1] << 8 |
                       fitted.levels[3 * e + 2]);
    EXPECT_EQ(palette, own_levels(image, c.options));
    // Pixel for pixel, each pixel is its own colour.
    if (fitted.width != image.width || fitted.height != image.height) return;
    const logo::Rgb shown = logo::shown(logo::to_levels(c.options.background));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.pixel(x, y);
            const int index = fitted.indices[std::size_t(fitted.y + y) * logo::area_width + fitted.x + x];
            if (p[3] < logo::transparent_below) {
                ASSERT_EQ(index, logo::background_index) << "at (" << x << ", " << y << ")";
                continue;
            }
            auto blend = [&](int v, int b) {
                return std::uint8_t((v * p[3] + b * (255 - p[3]) + 127) / 255);
            };
            const logo::Rgb own =
                logo::to_levels({blend(p[0], shown.red), blend(p[1], shown.green), blend(p[2], shown.blue)});
            ASSERT_EQ(own, (logo::Rgb{fitted.levels[3 * index], fitted.levels[3 * index + 1],
                                      fitted.levels[3 * index + 2]}))
                << "at (" << x << ", " << y << ")";
        }
}

INSTANTIATE_TEST_SUITE_P(Logo, FlatLogos, testing::ValuesIn(flat_cases()), testing_support::case_name);

// Dithering is worth having only if it brings a gradient's colours, seen
// from a step back, closer than the nearest colours alone do.
TEST(LogoDither, BringsAGradientsAveragesCloser) {
    // Colour ramps across and down: 32 colours leave steps in any of them.
    Image source = logo_cases::canvas(300, 76, {});
    for (int y = 0; y < 76; ++y)
        for (int x = 0; x < 300; ++x)
            logo_cases::put(source, x, y,
                            {std::uint8_t(x * 255 / 299), std::uint8_t(y * 255 / 75),
                             std::uint8_t((299 - x) * 200 / 299)});
    logo::Options options;
    const logo::Fitted plain = logo::fit(source, options);
    options.dither = logo::Dither::diffuse;
    const logo::Fitted diffused = logo::fit(source, options);
    options.dither = logo::Dither::ordered;
    const logo::Fitted ordered = logo::fit(source, options);
    const Image scaled = logo::scale_down(source, {plain.width, plain.height});
    // Squared error of the 4 x 4 blocks' means.
    auto block_error = [&](const logo::Fitted& f) {
        long error = 0;
        for (int by = 0; by + 4 <= f.height; by += 4)
            for (int bx = 0; bx + 4 <= f.width; bx += 4)
                for (int c = 0; c < 3; ++c) {
                    int wanted = 0, got = 0;
                    for (int y = by; y < by + 4; ++y)
                        for (int x = bx; x < bx + 4; ++x) {
                            wanted += scaled.pixel(x, y)[c];
                            const int index = f.indices[std::size_t(f.y + y) * logo::area_width + f.x + x];
                            got += platform::pc::dac_to_8bit(f.levels[3 * index + c]);
                        }
                    error += long(wanted - got) * (wanted - got) / 256;
                }
        return error;
    };
    const long none_error = block_error(plain);
    EXPECT_LT(block_error(diffused), none_error * 3 / 4);
    EXPECT_LT(block_error(ordered), none_error);
}

}  // namespace
