/*
 * Checks the two halves of the background's zoom: step_zoom, which moves the pitch on by one
 * frame, and render_mosaic, which draws the picture in blocks of that pitch. Pitches count tenths
 * of a pixel, so 101 means blocks 10.1 pixels apart. A state is read for its frame first and
 * stepped afterwards, so frame n shows the initial state after n - 1 steps. The mosaic tests do no
 * stepping and build their states by hand, because one pitch can be held in two forms, such as 2
 * and 0 or 1 and 10 for pitch 20.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "assets/layout.hpp"
#include "background/zoom.hpp"
#include "support/background_reference.hpp"
#include "support/background_testing.hpp"
#include "support/builtin_advert.hpp"
#include "support/case_names.hpp"

namespace {

using background::ZoomState;
using background_testing::WorkBuffer;
namespace reference = background_reference;

// 100 rows of 320 pixels, the part of the buffer that render_mosaic fills; the buffers themselves
// are made with mosaic_bytes.
constexpr std::size_t mosaic_rows_bytes = 32000;

// ---- The oscillator ----------------------------------------------------------

TEST(StepZoom, GivesEachOfTheFirst303FramesItsPitch) {
    // The pitch of frame n, straight from the table of frames.
    auto expected_level = [](int n) {
        // The opening descent takes 92 frames, from 101 at frame 1 to 10 at frame 92.
        if (n <= 92) return 101 - (n - 1);
        if (n <= 161) return 11 + (n - 93);
        if (n == 162) return 81;
        // Later descents start from 80 and so take 71 frames: 80 at frame 163, 10 at frame 233.
        if (n <= 233) return 80 - (n - 163);
        if (n <= 302) return 11 + (n - 234);
        return 81;
    };
    ZoomState zoom = background::initial_zoom;
    for (int n = 1; n <= 303; ++n) {
        ASSERT_EQ(background::zoom_level(zoom), expected_level(n)) << "frame " << n;
        background::step_zoom(zoom);
    }
}

// One cycle is 141 frames: 81 once, 71 frames from 80 down to 10, then 69 from 11 up to 79. The
// opening descent from 101 does not come back, so the cycle is counted from frame 162.
TEST(StepZoom, RepeatsThe141PitchesFromFrame162OnForEver) {
    ZoomState zoom = background::initial_zoom;
    for (int n = 1; n < 162; ++n) background::step_zoom(zoom);
    // The bound is inclusive: five whole cycles and the first frame of a sixth, 867.
    for (int n = 162; n <= 162 + 5 * 141; ++n) {
        ASSERT_EQ(background::zoom_level(zoom), reference::zoom_level_of_frame(n)) << "frame " << n;
        background::step_zoom(zoom);
    }
}

// Compares the fields, not the pitch, since zoom_level gives the same value for both forms of a
// pitch.
TEST(StepZoom, KeepsTheFormsOfThePitchAtItsTurns) {
    struct Case {
        int frame;
        ZoomState state;
    };
    // Tenths run 10..1 on the way down and 0..9 on the way up.
    const Case cases[] = {
        {1, {10, 1, 1}},    // start
        {2, {9, 10, 1}},    // 100
        {82, {1, 10, 1}},   // 20 on the way down
        {92, {0, 10, 0}},   // 10: turns to growing
        {93, {1, 1, 0}},    // 11
        {102, {2, 0, 0}},   // 20 on the way up
        {161, {7, 9, 0}},   // 79
        {162, {8, 1, 1}},   // 81: jumps past 80 and turns
        {163, {7, 10, 1}},  // 80 on the way down: the tenths never reach 0
    };
    ZoomState zoom = background::initial_zoom;
    int n = 1;
    // The state only steps forward and n carries over from case to case, so the cases must stay in
    // rising order of frame.
    for (const Case& c : cases) {
        for (; n < c.frame; ++n) background::step_zoom(zoom);
        EXPECT_EQ(zoom.zoom_whole, c.state.zoom_whole) << "frame " << c.frame;
        EXPECT_EQ(zoom.zoom_tenths, c.state.zoom_tenths) << "frame " << c.frame;
        EXPECT_EQ(zoom.zoom_shrinking, c.state.zoom_shrinking) << "frame " << c.frame;
    }
}

// ---- The mosaic --------------------------------------------------------------

// A picture in which every pixel differs from its neighbours, so that a
// block taking the pixel one off its corner shows.
std::vector<std::uint8_t> patterned_picture() {
    std::vector<std::uint8_t> picture(background_testing::picture_bytes);
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = background_testing::pattern_byte(i, 3);
    return picture;
}

struct MosaicCase {
    ZoomState zoom;
    std::string name;
};

void PrintTo(const MosaicCase& c, std::ostream* out) {
    testing_support::print_case(out, c.name, "zoom_whole", c.zoom.zoom_whole, "zoom_tenths",
                                c.zoom.zoom_tenths, "zoom_shrinking", c.zoom.zoom_shrinking);
}

class RenderMosaic : public ::testing::TestWithParam<MosaicCase> {};

TEST_P(RenderMosaic, MatchesTheBlockGridRuleAndWritesOnlyRows0To99) {
    const ZoomState zoom = GetParam().zoom;
    const std::vector<std::uint8_t> picture = patterned_picture();
    WorkBuffer mosaic(background_testing::mosaic_bytes, 1);
    const std::vector<std::uint8_t> before = mosaic.copy();

    background::render_mosaic(zoom, picture.data(), mosaic.data());

    // Starting from the buffer as it was before drawing, any byte that render_mosaic changes and
    // the reference leaves alone shows as a difference.
    std::vector<std::uint8_t> expected = before;
    // The reference gets the pitch alone, so neither the form of the digits nor zoom_shrinking may
    // change what is drawn.
    reference::mosaic(background::zoom_level(zoom), picture.data(), expected.data());
    EXPECT_TRUE(background_testing::same_pixels(expected.data(), mosaic.data(), 0, mosaic.size()));
}

// Pitches 10, 20 and 80 come in both their forms. GoogleTest allows only letters, digits and
// underscores in these names, and each must be unique.
INSTANTIATE_TEST_SUITE_P(
    ZoomLevels, RenderMosaic,
    ::testing::Values(MosaicCase{{0, 10, 0}, "V10_as_0_and_10"}, MosaicCase{{1, 0, 0}, "V10_as_1_and_0"},
                      MosaicCase{{1, 1, 0}, "V11"}, MosaicCase{{1, 5, 1}, "V15"},
                      MosaicCase{{2, 0, 0}, "V20_as_2_and_0"}, MosaicCase{{1, 10, 1}, "V20_as_1_and_10"},
                      MosaicCase{{4, 7, 0}, "V47"}, MosaicCase{{7, 9, 0}, "V79"},
                      MosaicCase{{7, 10, 1}, "V80_as_7_and_10"}, MosaicCase{{8, 0, 1}, "V80_as_8_and_0"},
                      MosaicCase{{8, 1, 1}, "V81"}, MosaicCase{{9, 10, 1}, "V100"},
                      MosaicCase{{10, 1, 1}, "V101"}),
    testing_support::case_name);

TEST(RenderMosaic, AtPitch10CopiesThePicture) {
    const std::vector<std::uint8_t> picture = patterned_picture();
    WorkBuffer mosaic(background_testing::mosaic_bytes, 1);
    background::render_mosaic({0, 10, 0}, picture.data(), mosaic.data());
    EXPECT_TRUE(background_testing::same_pixels(picture.data(), mosaic.data(), 0, mosaic_rows_bytes));
}

TEST(RenderMosaic, AtPitch20InEitherFormTakesTheEvenPixelOfEachPair) {
    const std::vector<std::uint8_t> picture = patterned_picture();
    std::vector<std::uint8_t> expected(mosaic_rows_bytes);
    // Blocks are exactly 2 pixels each way, so pixel (5, 3) comes from picture pixel (4, 2).
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 320; ++x) expected[320 * y + x] = picture[320 * (y - y % 2) + x - x % 2];
    for (const ZoomState zoom : {ZoomState{2, 0, 0}, ZoomState{1, 10, 1}}) {
        // A new buffer for each form, so that the second cannot pass on pixels the first one drew.
        WorkBuffer mosaic(background_testing::mosaic_bytes, 1);
        background::render_mosaic(zoom, picture.data(), mosaic.data());
        EXPECT_TRUE(background_testing::same_pixels(expected.data(), mosaic.data(), 0, mosaic_rows_bytes))
            << "whole " << int(zoom.zoom_whole) << ", tenths " << int(zoom.zoom_tenths);
    }
}

// Where blocks start along row 0 and down column 0: since neighbouring
// picture pixels differ, a block starts wherever the mosaic changes.
TEST(RenderMosaic, PutsBlockEdgesWhereThePitchPlacesThem) {
    struct Case {
        ZoomState zoom;
        // An edge is the whole part of a multiple of the pitch: at 1.5, the multiples 0, 1.5, 3,
        // 4.5, 6, 7.5 and 9 give 0, 1, 3, 4, 6, 7 and 9. Leave no gap, as the list is compared
        // with equally many leading column edges.
        std::vector<int> first_edges;  // every edge below the last one listed
        // Single edges further right, checked for presence only: at pitch 101, 30 * 10.1 = 303 and
        // 31 * 10.1 = 313.1.
        std::vector<int> also_edges;
    };
    const Case cases[] = {
        {{1, 5, 1}, {0, 1, 3, 4, 6, 7, 9}, {}},
        {{10, 1, 1}, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 101}, {111, 303, 313}},
        {{8, 1, 1}, {0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 81}, {}},
        {{7, 10, 1}, {0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88}, {}},
    };
    const std::vector<std::uint8_t> picture = patterned_picture();
    for (const Case& c : cases) {
        WorkBuffer mosaic(background_testing::mosaic_bytes, 1);
        background::render_mosaic(c.zoom, picture.data(), mosaic.data());
        const int level = background::zoom_level(c.zoom);
        // Column 0 has no left neighbour to differ from, so its edge is put in by hand.
        std::vector<int> column_edges{0};
        for (int x = 1; x < 320; ++x)
            if (mosaic.at(x, 0) != mosaic.at(x - 1, 0)) column_edges.push_back(x);
        std::vector<int> row_edges{0};
        for (int y = 1; y < 100; ++y)
            if (mosaic.at(0, y) != mosaic.at(0, y - 1)) row_edges.push_back(y);

        const std::vector<int> leading_columns(column_edges.begin(),
                                               column_edges.begin() + long(c.first_edges.size()));
        EXPECT_EQ(leading_columns, c.first_edges) << "columns at pitch " << level;
        for (int edge : c.also_edges)
            EXPECT_NE(std::find(column_edges.begin(), column_edges.end(), edge), column_edges.end())
                << "no column edge at " << edge << " at pitch " << level;
        // Rows follow the same grid, but the mosaic ends at row 99, so an edge such as 101 has no
        // row to be found in.
        for (int edge : c.first_edges)
            if (edge < 100) {
                EXPECT_NE(std::find(row_edges.begin(), row_edges.end(), edge), row_edges.end())
                    << "no row edge at " << edge << " at pitch " << level;
            }
    }
}

TEST(RenderMosaic, AtPitch101CutsTheLastBlockAndBandAtTheEdges) {
    const std::vector<std::uint8_t> picture = patterned_picture();
    WorkBuffer mosaic(background_testing::mosaic_bytes, 1);
    background::render_mosaic({10, 1, 1}, picture.data(), mosaic.data());
    // The block from 90 is 11 pixels long, the last one 313..319.
    for (int x = 90; x <= 100; ++x) EXPECT_EQ(mosaic.at(x, 0), picture[90]) << "x " << x;
    // Ten blocks of 10.1 end at 101, so the block from 90 must stop there.
    EXPECT_NE(mosaic.at(101, 0), picture[90]);
    // The next edge would be 323, from 32 * 10.1 = 323.2; the end of the row leaves this block 7
    // pixels.
    for (int x = 313; x < 320; ++x) EXPECT_EQ(mosaic.at(x, 0), picture[313]) << "x " << x;
    // The last band is rows 90..99, from picture row 90.
    for (int y = 90; y < 100; ++y) EXPECT_EQ(mosaic.at(5, y), picture[320 * 90]) << "y " << y;
}

TEST(RenderMosaic, ShowsOnlyTheLogoAreaOfTheRealPictureInRows0To75) {
    // Every source of rows 0-75 lies in an earlier or the same row, so at
    // any pitch those rows hold logo-area indices only.
    for (int n = 1; n <= 303; n += 7) {
        WorkBuffer mosaic(background_testing::mosaic_bytes, 1);
        const int level = reference::zoom_level_of_frame(n);
        const ZoomState zoom{std::uint8_t(level / 10), std::uint8_t(level % 10), 0};
        background::render_mosaic(zoom, builtin::picture.data(), mosaic.data());
        // 76 rows, because the row wave reads on into the first pixels of row 75.
        for (int i = 0; i < 76 * 320; ++i) {
            ASSERT_GE(mosaic[std::size_t(i)], 1)
                << "x " << i % 320 << ", y " << i / 320 << " at pitch " << level;
            ASSERT_LE(mosaic[std::size_t(i)], 21)
                << "x " << i % 320 << ", y " << i / 320 << " at pitch " << level;
        }
    }
}

}  // namespace
