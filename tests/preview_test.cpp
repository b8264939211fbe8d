// The web page's link preview: the size previews are drawn at, cut from the
// frame as the video scales it.
#include <gtest/gtest.h>

#include "host/drawing/preview.hpp"
#include "host/image/image.hpp"
#include "platform/platform.hpp"

namespace {

TEST(LinkPreview, IsTwelveHundredBySixHundredThirtyCutFromTheFrameScaledForA43Screen) {
    // Every row and every column of the frame tells itself from its neighbours.
    std::vector<std::uint8_t> pixels(platform::screen_bytes);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i * 7 + i / 320);
    const image::IndexedImage cut = drawing::link_preview(pixels.data());
    ASSERT_EQ(cut.width, 1200);
    ASSERT_EQ(cut.height, 630);
    const image::IndexedImage frame = image::scale_image(pixels.data(), 320, 200, 4, true);
    ASSERT_EQ(frame.width, 1280);
    ASSERT_EQ(frame.height, 960);
    for (int y = 0; y < cut.height; ++y) {
        for (int x = 0; x < cut.width; ++x) {
            ASSERT_EQ(cut.pixels[std::size_t(y) * 1200 + std::size_t(x)],
                      frame.pixels[std::size_t(y + drawing::preview_top) * 1280 +
                                   std::size_t(x + drawing::preview_left)])
                << "first differs at " << x << ", " << y;
        }
    }
}

}  // namespace
