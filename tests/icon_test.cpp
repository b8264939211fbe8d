#include <gtest/gtest.h>

#include <cstdint>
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
    const std::vector<std::uint8_t> crop = drawing::whole_shapes_in_crop();
    int lettering = 0;
    for (int y = 0; y < drawing::icon_crop_height; ++y) {
        for (int x = 0; x < drawing::icon_crop_width; ++x) {
            const bool edge = x == 0 || y == 0 || x == drawing::icon_crop_width - 1 || y == drawing::icon_crop_height - 1;
            if (at(crop, x, y) == assets::logo_background) continue;
            ++lettering;
            EXPECT_FALSE(edge) << "lettering at the crop's edge, x " << x << " y " << y;
        }
    }
    EXPECT_GT(lettering, drawing::icon_crop_width * drawing::icon_crop_height / 4);
}

TEST(Icon, LeavesOutTheSecondLetterThatReachesIntoTheCrop) {
    const std::vector<std::uint8_t> crop = drawing::whole_shapes_in_crop();
    int cut = 0;
    for (int y = 0; y < drawing::icon_crop_height; ++y) {
        for (int x = 0; x < drawing::icon_crop_width; ++x) {
            const std::uint8_t logo = builtin::picture[std::size_t(y + drawing::icon_crop_y) * assets::picture_width +
                                                      std::size_t(x + drawing::icon_crop_x)];
            if (logo != at(crop, x, y)) {
                EXPECT_EQ(at(crop, x, y), assets::logo_background);
                ++cut;
            }
        }
    }
    EXPECT_GT(cut, 0);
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
            const std::uint8_t* pixel = &image.pixels[(std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4];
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
        const auto alpha = [&](int x, int y) { return image.pixels[(std::size_t(y) * std::size_t(size) + std::size_t(x)) * 4 + 3]; };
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

}  // namespace
