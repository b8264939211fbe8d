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
    const image::SharedRowsImage cut = drawing::link_preview(pixels.data());
    ASSERT_EQ(cut.width, 1200);
    ASSERT_EQ(cut.height(), 630);
    const image::IndexedImage frame = image::scale_image(pixels.data(), 320, 200, 4, true);
    ASSERT_EQ(frame.width, 1280);
    ASSERT_EQ(frame.height, 960);
    for (int y = 0; y < cut.height(); ++y) {
        for (int x = 0; x < cut.width; ++x) {
            ASSERT_EQ(cut.row(y)[x], frame.pixels[std::size_t(y + drawing::preview_top) * 1280 +
                                                  std::size_t(x + drawing::preview_left)])
                << "first differs at " << x << ", " << y;
        }
    }
}

// Held as its distinct rows, the preview packs to the bytes it packs to
// held whole, in every packing: the rows known to repeat go out as the rows
// found to repeat would.
TEST(LinkPreview, PacksToTheSameBytesHeldAsItsDistinctRowsAsHeldWhole) {
    std::vector<std::uint8_t> pixels(platform::screen_bytes);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = std::uint8_t(i / 320 % 3 == 0 ? i / 640 : i % 37);
    std::vector<std::uint8_t> dac(platform::dac_bytes);
    for (std::size_t i = 0; i < dac.size(); ++i) dac[i] = std::uint8_t(i * 5 % 64);
    const image::SharedRowsImage cut = drawing::link_preview(pixels.data());
    image::IndexedImage whole{cut.width, cut.height(), {}};
    for (int y = 0; y < cut.height(); ++y)
        whole.pixels.insert(whole.pixels.end(), cut.row(y), cut.row(y) + cut.width);
    std::vector<std::uint8_t> drawn(whole.pixels.size());
    drawing::draw_link_preview(pixels.data(), drawn.data());
    ASSERT_EQ(drawn, whole.pixels);
    const struct {
        image::PngPacking packing;
        const char* name;
    } packings[] = {{image::PngPacking::quick, "quick"},
                    {image::PngPacking::smallest, "smallest"},
                    {image::PngPacking::runs, "runs"}};
    for (const auto& packing : packings)
        EXPECT_EQ(image::encode_png(cut, dac.data(), packing.packing),
                  image::encode_png(whole, dac.data(), packing.packing))
            << packing.name;
}

}  // namespace
