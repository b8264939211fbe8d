#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "assets/layout.hpp"
#include "platforms/virtual_pc/machine.hpp"
#include "support/background_reference.hpp"
#include "support/background_testing.hpp"
#include "support/builtin_advert.hpp"
#include "support/capture_support.hpp"

namespace {

using virtual_pc::Machine;
using virtual_pc::Service;
namespace reference = background_reference;

// Keeps what video memory shows after the frames asked for, and presses Esc
// at the poll after the last of them.
class FrameRecorder : public virtual_pc::Observer {
   public:
    FrameRecorder(Machine& machine, std::set<int> frames) : machine_(machine), frames_(std::move(frames)) {}

    void called(Service service, std::uint32_t, bool) override {
        if (service != Service::copy_to_video_memory) return;
        const int frame = int(machine_.frames_copied());
        if (frames_.count(frame))
            shown[frame].assign(machine_.video_memory(), machine_.video_memory() + platform::screen_bytes);
    }
    void before_keyboard_read(std::uint64_t poll) override {
        if (int(poll) + 1 == *frames_.rbegin()) machine_.receive_scan_code(1);
    }

    std::map<int, std::vector<std::uint8_t>> shown;

   private:
    Machine& machine_;
    std::set<int> frames_;
};

TEST(WholeFrame, ShowsTheReferenceBackgroundOutsideTheWindowInEveryFrameChecked) {
    const std::set<int> frames{1, 2, 3, 92, 93, 161, 162, 163, 179, 180, 181, 233, 234, 302, 303};
    Machine machine;
    FrameRecorder recorder(machine, frames);
    machine.set_observer(&recorder);
    ASSERT_EQ(virtual_pc::run_intro(machine), 0);
    ASSERT_EQ(machine.frames_copied(), std::uint64_t(*frames.rbegin()));

    std::vector<std::uint8_t> mosaic(background_testing::mosaic_bytes);
    std::vector<std::uint8_t> row_wave(background_testing::row_wave_bytes);
    std::vector<std::uint8_t> column_wave(background_testing::column_wave_bytes);
    std::vector<std::uint8_t> expected(background_testing::frame_bytes);
    for (const int n : frames) {
        ASSERT_EQ(recorder.shown.count(n), 1u) << "frame " << n << " was not shown";
        const std::vector<std::uint8_t>& screen = recorder.shown[n];
        reference::background_frame(n, builtin::picture.data(), mosaic.data(), row_wave.data(),
                                    column_wave.data(), expected.data());
        EXPECT_TRUE(background_testing::same_pixels(expected.data(), screen.data(), 0, platform::screen_bytes,
                                                    [](int x, int y) { return !reference::in_window(x, y); }))
            << "frame " << n;

        // Outside the window, the four 50-row bands on screen are the same.
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 320; ++x) {
                int first_outside = -1;
                for (int k = 0; k < 4; ++k) {
                    const int row = y + 50 * k;
                    if (reference::in_window(x, row)) continue;
                    if (first_outside < 0) {
                        first_outside = row;
                        continue;
                    }
                    ASSERT_EQ(screen[std::size_t(320 * row + x)],
                              screen[std::size_t(320 * first_outside + x)])
                        << "frame " << n << ": x " << x << ", y " << row << " differs from y "
                        << first_outside;
                }
            }
    }
}

// Which rows of the picture reach the screen: a made advert may hold
// anything in the others (layout.hpp, shown_picture_rows), and nothing of
// them may show in any frame of the zoom's and the waves' cycles.
TEST(PictureRows, OnlyRows0To63ReachTheScreen) {
    constexpr std::uint64_t frames = 400;  // the zoom's cycle of 180 frames and the waves' of 180, twice over
    const auto frames_of = [&](const std::vector<std::uint8_t>& picture) {
        const assets::Tables tables{1, picture.data(), builtin::tables.palette, builtin::tables.window,
                                    builtin::tables.scroll_text};
        return capture_testing::frame_crcs(&tables, frames);
    };
    const std::vector<std::uint8_t> builtin_picture(builtin::picture.begin(), builtin::picture.end());
    const std::vector<std::uint32_t> builtin_frames = frames_of(builtin_picture);
    ASSERT_EQ(builtin_frames.size(), frames);

    // Every row but the font strips, which the typewriter reads, filled from
    // row 64 down with indices of every range.
    std::vector<std::uint8_t> below = builtin_picture;
    for (int y = assets::shown_picture_rows; y < assets::picture_height; ++y) {
        const bool strip =
            (y >= assets::font_strip_row && y < assets::font_strip_row + assets::glyph_height) ||
            (y >= assets::second_strip_row && y < assets::second_strip_row + assets::glyph_height);
        if (strip) continue;
        for (int x = 0; x < assets::picture_width; ++x)
            below[std::size_t(y * assets::picture_width + x)] = std::uint8_t(x + 7 * y);
    }
    const std::vector<std::uint32_t> below_frames = frames_of(below);
    for (std::uint64_t n = 0; n < frames; ++n)
        ASSERT_EQ(below_frames[n], builtin_frames[n]) << "frame " << n + 1 << " shows a row below row 63";

    // Row 63 does reach it: the row wave runs row 62 on into its first pixels.
    std::vector<std::uint8_t> last = builtin_picture;
    for (int x = 0; x < assets::picture_width; ++x) last[std::size_t(63 * assets::picture_width + x)] = 1;
    EXPECT_NE(frames_of(last), builtin_frames) << "no frame shows row 63";
}

}  // namespace
