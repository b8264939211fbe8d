// The web page's clock under the virtual PC: the page's timers wake late and
// its clock ticks coarsely, yet the intro keeps the 70.086 Hz retrace and
// never runs the frames it missed to catch up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "control/intro.hpp"
#include "platforms/virtual_pc/machine.hpp"
#include "platforms/web/page_clock.hpp"

namespace {

using virtual_pc::Machine;
using virtual_pc::Service;
using web::PageClock;

constexpr double refresh_ms = 1000.0 / virtual_pc::refresh_hz;

// A browser's timers as the page sees them: performance.now() in ticks, a
// little time passing at every reading as the program runs, each sleep
// waking late by a changing amount, and one sleep held up for long.
class FakePage final : public web::PageTimers {
   public:
    FakePage(double tick_ms, int hold_up_at, double hold_up_ms)
        : tick_ms_(tick_ms), hold_up_at_(hold_up_at), hold_up_ms_(hold_up_ms) {}

    double now_ms() override {
        true_ms += 0.003;
        return std::floor(true_ms / tick_ms_) * tick_ms_;
    }
    void sleep_ms(std::uint32_t ms) override {
        static constexpr double lateness[] = {0.2, 1.3, 0.05, 2.7, 0.9, 0.0, 4.1};
        true_ms += ms + lateness[sleeps % std::size(lateness)];
        if (++sleeps == hold_up_at_) true_ms += hold_up_ms_;
    }

    double true_ms = 5000.0;
    int sleeps = 0;

   private:
    double tick_ms_;
    int hold_up_at_;
    double hold_up_ms_;
};

// When each frame reached the screen, in the page's true time; Esc after
// the last one wanted.
class FrameTimes final : public virtual_pc::Observer {
   public:
    FrameTimes(Machine& machine, FakePage& page, std::size_t frames)
        : machine_(machine), page_(page), frames_(frames) {}

    void called(Service service, std::uint32_t, bool) override {
        if (service != Service::copy_to_video_memory) return;
        times.push_back(page_.true_ms);
        if (times.size() == frames_) machine_.receive_scan_code(platform::pc::esc_make_code);
    }

    std::vector<double> times;

   private:
    Machine& machine_;
    FakePage& page_;
    std::size_t frames_;
};

std::vector<double> run(FakePage& page, std::size_t frames) {
    PageClock clock(page);
    Machine machine(&clock);
    FrameTimes times(machine, page, frames);
    machine.set_observer(&times);
    virtual_pc::run_intro(machine);
    return times.times;
}

// Performance.now() ticks in 5 us where the page is isolated, in 100 us in
// Chromium otherwise, and in a whole millisecond in some browsers.
class WebPageClock : public testing::TestWithParam<double> {};

TEST_P(WebPageClock, KeepsEveryRetraceAtTheModeThirteenRateThoughTimersWakeLate) {
    FakePage page(GetParam(), -1, 0);
    const std::vector<double> times = run(page, 701);
    ASSERT_EQ(times.size(), 701u);
    for (std::size_t i = 1; i < times.size(); ++i) {
        const double gap = times[i] - times[i - 1];
        ASSERT_GT(gap, 0.5 * refresh_ms) << "frame " << i + 1 << " came early";
        ASSERT_LT(gap, 1.5 * refresh_ms) << "frame " << i + 1 << " missed a retrace";
    }
    EXPECT_NEAR(times.back() - times.front(), 700 * refresh_ms, 0.5 * refresh_ms);
}

TEST_P(WebPageClock, GoesOnAtTheRetraceRateAfterAHoldUpWithoutCatchingUp) {
    // As when a hidden tab's timers fire once a second.
    FakePage page(GetParam(), 100, 1000.0);
    const std::vector<double> times = run(page, 300);
    ASSERT_EQ(times.size(), 300u);
    std::size_t after_hold_up = 0;
    for (std::size_t i = 1; i < times.size(); ++i) {
        const double gap = times[i] - times[i - 1];
        ASSERT_GT(gap, 0.5 * refresh_ms) << "frame " << i + 1 << " was run to catch up";
        if (gap > 500) after_hold_up = i;
    }
    ASSERT_GT(after_hold_up, 0u) << "the hold-up never happened";
    const double resumed = times[after_hold_up];
    EXPECT_NEAR(times.back() - resumed, double(times.size() - 1 - after_hold_up) * refresh_ms,
                1.5 * refresh_ms);
}

INSTANTIATE_TEST_SUITE_P(Ticks, WebPageClock, testing::Values(0.005, 0.1, 1.0));

}  // namespace
