/*
 * Checks the three steps that build and show a background frame: tiling a band of the column wave
 * over it, adding the text layer into a window, and copying the result to video memory at the
 * vertical retrace. The first two run on patterned buffers and are compared with a reference
 * version or with hand-worked pixels, while reads outside the permitted source area are forbidden.
 * The last runs inside a virtual machine whose clock the test sets, and an observer records which
 * services were called and when.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "background/compose.hpp"
#include "platforms/virtual_pc/machine.hpp"
#include "support/background_reference.hpp"
#include "support/background_testing.hpp"

namespace {

using background_testing::WorkBuffer;
using virtual_pc::Machine;
using virtual_pc::Service;
namespace reference = background_reference;

// 200 rows of 320 pixels.
constexpr std::size_t frame_used_bytes = 64000;
// The band starts at x 305, y 9 (320 * 9 + 305) and runs for 16000 bytes, or 50 rows. The end is
// exclusive, so the last band byte is 19184, at x 304, y 59.
constexpr std::size_t band_first = 3185;
constexpr std::size_t band_end = 19185;

// ---- Tile --------------------------------------------------------------------

// The column wave as tile_frame may see it: only the band can be read.
struct TiledFrame {
    WorkBuffer column_wave{background_testing::column_wave_bytes, 1};
    WorkBuffer frame{background_testing::frame_bytes, 2};
    // Members are initialised in declaration order, so this must stay below frame to copy its
    // pattern before the constructor body tiles over it.
    std::vector<std::uint8_t> frame_before = frame.copy();

    TiledFrame() {
        column_wave.forbid(0, band_first);
        column_wave.forbid(band_end, column_wave.size());
        background::tile_frame(column_wave.data(), frame.data());
        // Reads are opened again so that the tests can sample the source themselves.
        column_wave.allow_reads();
    }
};

TEST(TileFrame, FillsAll200RowsFromTheBandAndNothingBeyond) {
    TiledFrame tiled;
    // Starting from the old frame contents means bytes the reference leaves alone must be
    // unchanged in the tiled frame too.
    std::vector<std::uint8_t> expected = tiled.frame_before;
    reference::tile(tiled.column_wave.data(), expected.data());
    EXPECT_TRUE(background_testing::same_pixels(expected.data(), tiled.frame.data(), 0, tiled.frame.size()));
}

TEST(TileFrame, PutsTheBandCornersAtTheFrameCorners) {
    struct Case {
        int frame_x, frame_y, band_x, band_y;
    };
    // Frame offset o shows band byte 3185 + o % 16000. Frame (15, 0) gives 3200, which is (0, 10),
    // so the band wraps to a new source row after 15 pixels. Frame (0, 50) is offset 16000 and
    // starts the band again.
    const Case cases[] = {
        {0, 0, 305, 9},  {15, 0, 0, 10},   {14, 0, 319, 9},     {319, 49, 304, 59},
        {0, 50, 305, 9}, {0, 150, 305, 9}, {319, 199, 304, 59},
    };
    TiledFrame tiled;
    for (const Case& c : cases)
        EXPECT_EQ(tiled.frame.at(c.frame_x, c.frame_y), tiled.column_wave.at(c.band_x, c.band_y))
            << "frame (" << c.frame_x << ", " << c.frame_y << ") should show (" << c.band_x << ", "
            << c.band_y << ")";
}

TEST(TileFrame, RepeatsEvery50Rows) {
    TiledFrame tiled;
    for (int copy = 1; copy < 4; ++copy)
        EXPECT_TRUE(
            background_testing::same_pixels(tiled.frame.data(), tiled.frame.data() + 16000 * copy, 0, 16000))
            << "rows from " << 50 * copy;
}

// ---- Overlay -----------------------------------------------------------------

// A frame and a layer whose window may be read; the rest of the layer may not.
struct Overlaid {
    WorkBuffer layer{background_testing::text_layer_bytes, 3};
    WorkBuffer frame{background_testing::frame_bytes, 4};
    std::vector<std::uint8_t> frame_before = frame.copy();

    // Kept out of the constructor so that a test can first fill the layer or the frame with its
    // own values.
    void overlay() {
        // The window is the layer's top left 140 by 81 pixels. Each pass closes the rest of one
        // row, so in row 1 bytes 320 to 459 stay readable and 460 to 639 do not.
        for (std::size_t r = 0; r < 81; ++r) layer.forbid(320 * r + 140, 320 * (r + 1));
        layer.forbid(320 * 81, layer.size());
        background::overlay_text_layer(layer.data(), frame.data());
        layer.allow_reads();
    }
};

TEST(OverlayTextLayer, AddsTheWindowAndLeavesEveryOtherByteAlone) {
    Overlaid overlaid;
    overlaid.overlay();
    std::vector<std::uint8_t> expected = overlaid.frame_before;
    reference::overlay(overlaid.layer.data(), expected.data());
    EXPECT_TRUE(
        background_testing::same_pixels(expected.data(), overlaid.frame.data(), 0, overlaid.frame.size()));
}

TEST(OverlayTextLayer, CoversTheWindowCornersAndNotOnePixelMore) {
    struct Case {
        int x, y;
        bool inside;
    };
    // Layer pixel (0, 0) lands on frame (20, 20) and (139, 80) on (159, 100). The outside cases
    // are the direct neighbours of those corners, which catches a window one pixel too wide or too
    // tall.
    const Case cases[] = {
        {20, 20, true},   {159, 20, true},   {20, 100, true},  {159, 100, true},
        {19, 20, false},  {160, 20, false},  {20, 19, false},  {20, 101, false},
        {19, 100, false}, {160, 100, false}, {159, 19, false}, {159, 101, false},
    };
    Overlaid overlaid;
    // A layer of all ones shows exactly which frame pixels it reaches.
    std::memset(overlaid.layer.data(), 1, overlaid.layer.size());
    overlaid.overlay();
    for (const Case& c : cases) {
        const std::uint8_t before = overlaid.frame_before[std::size_t(320 * c.y + c.x)];
        // The cast wraps the expected sum as a byte does, so a patterned 255 plus 1 is expected to
        // be 0.
        EXPECT_EQ(overlaid.frame.at(c.x, c.y), std::uint8_t(before + (c.inside ? 1 : 0)))
            << "x " << c.x << ", y " << c.y;
    }
}

TEST(OverlayTextLayer, WrapsSumsAbove255) {
    struct Case {
        std::uint8_t background, layer, sum;
    };
    // Sums are taken modulo 256: 250 + 10 = 260 leaves 4. The last case, 21 + 160 = 181, stays
    // below the limit and must come through unchanged.
    const Case cases[] = {
        {250, 10, 4}, {255, 1, 0}, {127, 1, 128}, {128, 128, 0}, {0xFF, 0xFF, 0xFE}, {21, 0xA0, 0xB5},
    };
    for (const Case& c : cases) {
        Overlaid overlaid;
        std::memset(overlaid.layer.data(), c.layer, overlaid.layer.size());
        std::memset(overlaid.frame.data(), c.background, frame_used_bytes);
        overlaid.overlay();
        for (int y = 20; y <= 100; ++y)
            for (int x = 20; x <= 159; ++x)
                ASSERT_EQ(overlaid.frame.at(x, y), c.sum)
                    << int(c.background) << " + " << int(c.layer) << " at x " << x << ", y " << y;
    }
}

TEST(OverlayTextLayer, WithAnEmptyLayerLeavesTheTiledBandAlone) {
    TiledFrame tiled;
    std::vector<std::uint8_t> tiled_frame = tiled.frame.copy();
    WorkBuffer layer(background_testing::text_layer_bytes, 0);
    // The buffer is cleared explicitly because the test needs a layer of zeros, which add nothing
    // to the frame.
    std::memset(layer.data(), 0, layer.size());
    background::overlay_text_layer(layer.data(), tiled.frame.data());
    EXPECT_TRUE(
        background_testing::same_pixels(tiled_frame.data(), tiled.frame.data(), 0, tiled.frame.size()));
}

// ---- Present -----------------------------------------------------------------

// A clock that starts where a test puts it and counts the waits that
// moved it on.
class SettableClock final : public virtual_pc::Clock {
   public:
    explicit SettableClock(std::uint64_t start) : dot_(start) {}
    std::uint64_t now() override { return dot_; }
    void sleep_until(std::uint64_t dot) override {
        // Time moves only here. A target that is already reached neither turns the clock back nor
        // counts as a sleep, so a count of zero shows that nothing had to wait.
        if (dot > dot_) {
            dot_ = dot;
            ++sleeps;
        }
    }
    int sleeps = 0;

   private:
    std::uint64_t dot_;
};

struct Call {
    Service service;
    std::uint64_t dot;
};

// Stamps each service call with the clock's time. The clock pointer must be set before the first
// call arrives, since it is used without a null check.
class CallLog : public virtual_pc::Observer {
   public:
    virtual_pc::Clock* clock = nullptr;
    std::vector<Call> calls;
    void called(Service service, std::uint32_t, bool) override { calls.push_back({service, clock->now()}); }
};

// Machine::run takes a plain entry point, so the frame it shows lives here.
std::vector<std::uint8_t> shown_frame;

void present_shown_frame() { background::present_frame(shown_frame.data()); }

// Runs present_frame once at a chosen start time. The clock is declared before the machine, which
// takes its address, so it is built first and destroyed last.
struct Presented {
    SettableClock clock;
    Machine machine{&clock};
    CallLog log;

    explicit Presented(std::uint64_t start) : clock(start) {
        // The frame has to be filled before the run, because the entry point reads this shared
        // vector; each new Presented overwrites it.
        shown_frame.assign(background_testing::frame_bytes, 0);
        for (std::size_t i = 0; i < shown_frame.size(); ++i)
            shown_frame[i] = background_testing::pattern_byte(i, 5);
        log.clock = &clock;
        machine.set_observer(&log);
        machine.run(present_shown_frame);
    }
};

TEST(PresentFrame, WaitsForTheRetraceThenCopiesTheWholeFrame) {
    Presented presented(0);
    // An assertion, not an expectation, because the lines below index both calls.
    ASSERT_EQ(presented.log.calls.size(), 2u);
    EXPECT_EQ(presented.log.calls[0].service, Service::wait_vertical_retrace);
    EXPECT_EQ(presented.log.calls[1].service, Service::copy_to_video_memory);
    EXPECT_TRUE(presented.machine.in_vertical_retrace(presented.log.calls[1].dot));
    // Starting from dot 0, the copy must come on the very first dot of the retrace, not merely
    // somewhere within it.
    EXPECT_EQ(presented.log.calls[1].dot, virtual_pc::retrace_start_dot);
    EXPECT_TRUE(background_testing::same_pixels(shown_frame.data(), presented.machine.video_memory(), 0,
                                                frame_used_bytes));
}

TEST(PresentFrame, CopiesAtOnceWhenARetraceIsAlreadyUnderWay) {
    // 100 dots into the retrace. The wait service is still called but must return without moving
    // the clock, so the copy carries the starting dot.
    const std::uint64_t during_retrace = virtual_pc::retrace_start_dot + 100;
    Presented presented(during_retrace);
    ASSERT_EQ(presented.log.calls.size(), 2u);
    EXPECT_EQ(presented.log.calls[0].service, Service::wait_vertical_retrace);
    EXPECT_EQ(presented.log.calls[1].service, Service::copy_to_video_memory);
    EXPECT_EQ(presented.clock.sleeps, 0);
    EXPECT_EQ(presented.log.calls[1].dot, during_retrace);
    EXPECT_TRUE(background_testing::same_pixels(shown_frame.data(), presented.machine.video_memory(), 0,
                                                frame_used_bytes));
}

}  // namespace
