// Where the player puts the 320 x 200 picture and how it scales it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platforms/sdl/layout.hpp"
#include "platforms/sdl/scan_out.hpp"
#include "platforms/virtual_pc/sharp_scaler.hpp"

namespace {

using sdl::Rect;
using sdl::Size;

TEST(PlayerLayout, TheFirstWindowIsTheLargestWholeMultipleOf320By240InMostOfTheDesktop) {
    struct Case {
        Size desktop;
        Size window;
    };
    const std::vector<Case> cases = {
        {{1920, 1080}, {960, 720}},    // 85 % is 1632 x 918: three times
        {{2560, 1440}, {1600, 1200}},  // 2176 x 1224: five times
        {{3840, 2160}, {2240, 1680}}, {{1366, 768}, {640, 480}}, {{800, 600}, {640, 480}},  // 680 x 510
        {{640, 480}, {320, 240}},  // too small for twice
        {{300, 200}, {320, 240}},  // never below once
    };
    for (const Case& c : cases)
        EXPECT_EQ(sdl::default_window_size(c.desktop), c.window)
            << "desktop " << c.desktop.width << " x " << c.desktop.height;
}

TEST(PlayerLayout, ThePictureKeepsFourByThreeCentredBetweenBlackBars) {
    struct Case {
        Size output;
        Rect picture;
    };
    const std::vector<Case> cases = {
        {{960, 720}, {0, 0, 960, 720}},   {{1920, 1080}, {240, 0, 1440, 1080}},  // bars left and right
        {{800, 800}, {0, 100, 800, 600}},                                        // bars above and below
        {{1001, 750}, {0, 0, 1000, 750}},                                        // an odd pixel left over
        {{0, 600}, {0, 0, 0, 0}},                                                // minimised
    };
    for (const Case& c : cases)
        EXPECT_EQ(sdl::picture_rect(c.output), c.picture)
            << "output " << c.output.width << " x " << c.output.height;
}

TEST(PlayerLayout, WithIntegerScalingThePictureIsTheLargestWholeMultipleOnEachAxisNearestTheModesShape) {
    struct Case {
        Size output;
        Rect picture;
    };
    const std::vector<Case> cases = {
        {{1600, 1200}, {0, 0, 1600, 1200}},     // five across, six down: exactly 4:3
        {{1920, 1080}, {320, 40, 1280, 1000}},  // four across, five down
        {{960, 720}, {0, 60, 960, 600}},        // three across: four down does not fit, so three
        {{640, 480}, {0, 40, 640, 400}},        // two and two
        {{2560, 1440}, {320, 20, 1920, 1400}},  // six across, seven down
        {{3840, 2160}, {480, 80, 2880, 2000}},  // nine across: eleven down does not fit, so ten
        {{320, 200}, {0, 0, 320, 200}},
        {{330, 399}, {5, 99, 320, 200}},  // once: twice down would be 1 x 2
        {{319, 240}, {0, 0, 319, 239}},   // nothing whole fits: scaled as without
        {{0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Rect picture = sdl::integer_picture_rect(c.output);
        EXPECT_EQ(picture, c.picture) << "output " << c.output.width << " x " << c.output.height;
        if (c.output.width >= 320 && c.output.height >= 200) {
            EXPECT_TRUE(sdl::fits_whole_multiple(picture));
            // No blended row or column on the scaler's path either.
            for (const auto& [source, length] :
                 {std::pair{320, picture.width}, std::pair{200, picture.height}})
                for (const virtual_pc::Tap tap : virtual_pc::sharp_taps(source, length))
                    EXPECT_EQ(tap.weight, 0) << length;
        }
    }
}

// A checkerboard of two colours shows every source pixel's edges.
std::vector<std::uint8_t> checkerboard() {
    std::vector<std::uint8_t> indices(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) indices[std::size_t(y * 320 + x)] = std::uint8_t((x + y) % 2);
    return indices;
}

// Black, white, and the rest a spread of colours with every channel in use.
std::vector<std::uint32_t> test_palette() {
    std::vector<std::uint32_t> colours(256);
    colours[0] = 0xFF000000u;
    colours[1] = 0xFFFFFFFFu;
    for (std::uint32_t i = 2; i < 256; ++i) colours[i] = 0xFF000000u | (i * 0x9E3779B1u >> 8 & 0xFFFFFFu);
    return colours;
}

// Sizes on both paths: whole multiples on neither axis, on one, on both.
const std::vector<Size> scaled_sizes = {{960, 720}, {1280, 960}, {640, 480},  {1440, 1080},
                                        {320, 240}, {960, 600},  {1000, 750}, {1920, 1440}};

TEST(PlayerSharpScaler, TheCentreOfEverySourcePixelsAreaShowsItsOwnColour) {
    const auto source = checkerboard();
    const auto colours = test_palette();
    for (const Size size : scaled_sizes) {
        if (size.height < 400 && size.height % 200) continue;  // under two rows a pixel, every row blends
        virtual_pc::SharpScaler scaler;
        scaler.resize(size.width, size.height);
        std::vector<std::uint32_t> out(std::size_t(size.width * size.height));
        scaler.scale(source.data(), colours.data(), reinterpret_cast<std::uint8_t*>(out.data()),
                     size.width * 4, true);
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const int ox = int((x + 0.5) * size.width / 320);
                const int oy = int((y + 0.5) * size.height / 200);
                const std::uint32_t got = out[std::size_t(oy * size.width + ox)];
                if (got != colours[source[std::size_t(y * 320 + x)]]) {
                    ADD_FAILURE() << size.width << " x " << size.height << ": source pixel x " << x << " y "
                                  << y << " shows " << std::hex << got;
                    goto next_size;
                }
            }
        }
    next_size:;
    }
}

// The scaler against the plain definition: every output pixel the blend of
// two rows, each the blend of two source pixels, by the taps of each axis.
std::uint32_t reference_pixel(const std::vector<std::uint8_t>& indices,
                              const std::vector<std::uint32_t>& colours, virtual_pc::Tap across,
                              virtual_pc::Tap down) {
    const auto row = [&](int y) {
        const auto at = [&](int x) { return colours[indices[std::size_t(y * 320 + x)]]; };
        return across.weight ? virtual_pc::blend(at(across.first), at(across.first + 1), across.weight)
                             : at(across.first);
    };
    return down.weight ? virtual_pc::blend(row(down.first), row(down.first + 1), down.weight)
                       : row(down.first);
}

TEST(PlayerSharpScaler, EveryOutputPixelIsTheBlendItsTapsDefineAndNothingOutsideThePictureIsTouched) {
    std::vector<Size> sizes = scaled_sizes;
    sizes.insert(sizes.end(),
                 {{160, 120}, {161, 121}, {333, 207}, {639, 479}, {1001, 751}, {1443, 1083}, {320, 1}});
    std::uint32_t seed = 1;
    const auto random = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    constexpr std::uint32_t untouched = 0x12345678u;
    for (const Size size : sizes) {
        // The picture inside a wider surface, a few pixels in from its left.
        const int left = 3;
        const int pitch_pixels = size.width + 7;
        std::vector<std::uint32_t> surface(std::size_t(pitch_pixels * size.height), untouched);
        virtual_pc::SharpScaler scaler;
        scaler.resize(size.width, size.height);
        const auto across = virtual_pc::sharp_taps(320, size.width);
        const auto down = virtual_pc::sharp_taps(200, size.height);
        std::vector<std::uint8_t> indices(320 * 200);
        for (auto& index : indices) index = std::uint8_t(random());
        auto colours = test_palette();
        // A whole frame, then frames the scaler writes only the changes of
        // into what it wrote before: a few scattered pixels, then a whole
        // row, then one colour of the palette.
        for (int frame = 0; frame < 4; ++frame) {
            if (frame == 1)
                for (int i = 0; i < 50; ++i) indices[random() % indices.size()] = std::uint8_t(random());
            if (frame == 2)
                for (int x = 0; x < 320; ++x) indices[std::size_t(77 * 320 + x)] = std::uint8_t(random());
            if (frame == 3) colours[indices[std::size_t(random() % indices.size())]] ^= 0x00FF8001u;
            scaler.scale(indices.data(), colours.data(),
                         reinterpret_cast<std::uint8_t*>(surface.data() + left), pitch_pixels * 4,
                         frame == 0);
            int bad_x = -1, bad_y = -1;
            for (int y = 0; y < size.height && bad_x < 0; ++y) {
                for (int x = 0; x < pitch_pixels && bad_x < 0; ++x) {
                    const bool inside = x >= left && x < left + size.width;
                    const std::uint32_t want =
                        inside ? reference_pixel(indices, colours, across[std::size_t(x - left)],
                                                 down[std::size_t(y)])
                               : untouched;
                    if (surface[std::size_t(y * pitch_pixels + x)] != want) bad_x = x, bad_y = y;
                }
            }
            EXPECT_LT(bad_x, 0) << size.width << " x " << size.height << ", frame " << frame
                                << ": first differing pixel x " << bad_x - left << " y " << bad_y;
        }
    }
}

TEST(PlayerSharpScaler, EverySourcePixelCoversTheSameWholeRunOfOutputPixelsBarOneBlendAtEachEdge) {
    for (const Size size : scaled_sizes) {
        for (const auto& [source, length] : {std::pair{320, size.width}, std::pair{200, size.height}}) {
            const auto taps = virtual_pc::sharp_taps(source, length);
            // Pure output pixels of each source pixel, and blends between neighbours.
            std::vector<int> pure(std::size_t(source), 0);
            for (int o = 0; o < length; ++o) {
                const auto tap = taps[std::size_t(o)];
                ASSERT_GE(tap.first, 0);
                ASSERT_LT(tap.first + (tap.weight ? 1 : 0), source);
                if (tap.weight == 0) ++pure[std::size_t(tap.first)];
                if (o > 0) {
                    const auto before = taps[std::size_t(o - 1)];
                    EXPECT_LE(before.first, tap.first) << "output " << o << " of " << length;
                    // From twice the size up, no two blended pixels side by
                    // side: a seam is one pixel wide.
                    if (length >= 2 * source) {
                        EXPECT_FALSE(before.weight && tap.weight) << "output " << o << " of " << length;
                    }
                }
            }
            const int floor_run = length / source;
            for (int s = 0; s < source; ++s)
                EXPECT_GE(pure[std::size_t(s)], floor_run > 1 ? floor_run - 1 : 0)
                    << "source " << s << " of " << source << " over " << length;
            if (length % source == 0) {
                for (int o = 0; o < length; ++o) EXPECT_EQ(taps[std::size_t(o)].first, o / (length / source));
            }
        }
    }
}

}  // namespace
