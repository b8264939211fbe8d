#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assets/layout.hpp"
#include "host/drawing/icon.hpp"
#include "support/builtin_advert.hpp"

namespace {

std::uint8_t at(const std::vector<std::uint8_t>& crop, int x, int y) {
    return crop[std::size_t(y) * drawing::icon_crop_width + std::size_t(x)];
}

// A shape cut by the crop's edge would be dropped whole: the letter must
// stand clear of every edge, and be there.
TEST(Icon, ShowsTheFirstLetterWholeWithBackgroundAtEveryEdge) {
    const std::vector<std::uint8_t> crop = drawing::whole_shapes_in_crop(builtin::picture.data());
    int lettering = 0;
    for (int y = 0; y < drawing::icon_crop_height; ++y) {
        for (int x = 0; x < drawing::icon_crop_width; ++x) {
            const bool edge =
                x == 0 || y == 0 || x == drawing::icon_crop_width - 1 || y == drawing::icon_crop_height - 1;
            if (at(crop, x, y) == assets::logo_background) continue;
            ++lettering;
            EXPECT_FALSE(edge) << "lettering at the crop's edge, x " << x << " y " << y;
        }
    }
    EXPECT_GT(lettering, drawing::icon_crop_width * drawing::icon_crop_height / 4);
}

TEST(Icon, LeavesOutTheSecondLetterThatReachesIntoTheCrop) {
    const std::vector<std::uint8_t> crop = drawing::whole_shapes_in_crop(builtin::picture.data());
    const drawing::IconCrop place = drawing::icon_crop(builtin::picture.data());
    int cut = 0;
    for (int y = 0; y < drawing::icon_crop_height; ++y) {
        for (int x = 0; x < drawing::icon_crop_width; ++x) {
            const std::uint8_t logo =
                builtin::picture[std::size_t(y + place.y) * assets::picture_width + std::size_t(x + place.x)];
            if (logo != at(crop, x, y)) {
                EXPECT_EQ(at(crop, x, y), assets::logo_background);
                ++cut;
            }
        }
    }
    EXPECT_GT(cut, 0);
}

// The crop follows the lettering: the built-in logo's first letter stays
// where the installed icons have always shown it, and a board whose logo
// stands elsewhere in the area gets the same icon of its own first letter.
TEST(Icon, TheCropFollowsTheLogoWhereverItStands) {
    const drawing::IconCrop builtin_place = drawing::icon_crop(builtin::picture.data());
    EXPECT_EQ(builtin_place.x, 4);
    EXPECT_EQ(builtin_place.y, 6);
    const drawing::RgbaImage builtin_icon = drawing::render_icon(48, builtin::tables);

    const struct { int right, down; } shifts[] = {{1, 0}, {0, 1}, {-3, 7}, {-4, -6}};
    for (const auto& shift : shifts) {
        SCOPED_TRACE("logo moved " + std::to_string(shift.right) + " right, " + std::to_string(shift.down) +
                     " down");
        std::vector<std::uint8_t> moved(assets::picture_bytes, assets::logo_background);
        for (int y = 0; y < assets::logo_rows; ++y)
            for (int x = 0; x < assets::picture_width; ++x) {
                const int from_x = x - shift.right, from_y = y - shift.down;
                if (from_x >= 0 && from_x < assets::picture_width && from_y >= 0 &&
                    from_y < assets::logo_rows)
                    moved[std::size_t(y) * assets::picture_width + std::size_t(x)] =
                        builtin::picture[std::size_t(from_y) * assets::picture_width + std::size_t(from_x)];
            }
        const drawing::IconCrop place = drawing::icon_crop(moved.data());
        EXPECT_EQ(place.x, builtin_place.x + shift.right);
        EXPECT_EQ(place.y, builtin_place.y + shift.down);
        const drawing::RgbaImage icon = drawing::render_icon(
            48,
            {1, moved.data(), builtin::tables.palette, builtin::tables.window, builtin::tables.scroll_text});
        std::size_t first = 0;
        while (first < icon.pixels.size() && icon.pixels[first] == builtin_icon.pixels[first]) ++first;
        EXPECT_EQ(first, icon.pixels.size())
            << "first difference at x " << first / 4 % 48 << " y " << first / 4 / 48;
    }

    // Without lettering, the area's top left corner: background only.
    const std::vector<std::uint8_t> blank(assets::picture_bytes, assets::logo_background);
    const drawing::IconCrop corner = drawing::icon_crop(blank.data());
    EXPECT_EQ(corner.x, 0);
    EXPECT_EQ(corner.y, 0);
}

struct Mean {
    double rgb[3] = {0, 0, 0};
};

// Mean colour of the opaque middle half of an icon.
Mean middle_mean(const drawing::RgbaImage& image) {
    Mean mean;
    const int from = image.width / 4;
    const int to = image.width - image.width / 4;
    for (int y = from; y < to; ++y) {
        for (int x = from; x < to; ++x) {
            const std::uint8_t* pixel =
                &image.pixels[(std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4];
            for (int c = 0; c < 3; ++c) mean.rgb[c] += pixel[c];
        }
    }
    for (double& channel : mean.rgb) channel /= double(to - from) * double(to - from);
    return mean;
}

// Area weighting keeps the colour of a region the same at every size: a
// sampling fault (pixels skipped or counted twice) shifts it at some sizes.
TEST(Icon, EverySizeHasTheSameColoursOpaqueInsideAndClearInTheCorners) {
    const Mean reference = middle_mean(drawing::render_icon(256));
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const drawing::RgbaImage image = drawing::render_icon(size);
        ASSERT_EQ(image.width, size);
        ASSERT_EQ(image.height, size);
        ASSERT_EQ(image.pixels.size(), std::size_t(size) * std::size_t(size) * 4);
        const auto alpha = [&](int x, int y) {
            return image.pixels[(std::size_t(y) * std::size_t(size) + std::size_t(x)) * 4 + 3];
        };
        // The corner pixels lie mostly outside the rounded square.
        EXPECT_LT(alpha(0, 0), 128);
        EXPECT_LT(alpha(size - 1, 0), 128);
        EXPECT_LT(alpha(0, size - 1), 128);
        EXPECT_LT(alpha(size - 1, size - 1), 128);
        EXPECT_EQ(alpha(size / 2, 0), 255);
        EXPECT_EQ(alpha(0, size / 2), 255);
        EXPECT_EQ(alpha(size / 2, size / 2), 255);
        if (size % 4 == 0 && size >= 32) {
            const Mean mean = middle_mean(image);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(mean.rgb[c], reference.rgb[c], 6.0) << "channel " << c;
        }
    }
}

// A made advert's logo may be a photo, one shape that fills its box: the
// icon is the start of the box in the logo's own colours, never a blank
// square of background nor colours twice as bright as the screen's.
TEST(Icon, OfAMadeAdvertShowsTheStartOfItsLogoInItsOwnColours) {
    std::vector<std::uint8_t> picture(assets::picture_bytes, 0), palette(768, 0);
    palette[3 * 1] = 20;      // a dark red: 81 on the screen
    palette[3 * 2 + 2] = 50;  // a blue: 202
    // A 200 x 40 box at (60, 12) of red, its right half blue.
    for (int y = 12; y < 52; ++y)
        for (int x = 60; x < 260; ++x) picture[std::size_t(y * 320 + x)] = x < 160 ? 1 : 2;
    const std::uint8_t window[assets::window_table_bytes] = {};
    const std::uint8_t message[assets::message_field_bytes] = {};
    const assets::Tables made{2, picture.data(), palette.data(), window, message};
    const drawing::RgbaImage icon = drawing::render_icon(32, made);
    for (const int y : {2, 16, 29}) {
        const std::uint8_t* p = &icon.pixels[std::size_t(y * 32 + 16) * 4];
        EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{81, 0, 0, 255})) << "row " << y;
    }
}

}  // namespace
