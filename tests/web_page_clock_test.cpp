// The web page's clock under the virtual PC: the page wakes the machine only
// when it paints, at its own rate and a little late, and its clock ticks
// coarsely, yet the intro keeps the 70.086 Hz retrace, shows each paint the
// frame due then, and never runs the frames it missed to catch up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "control/intro.hpp"
#include "platforms/virtual_pc/machine.hpp"
#include "platforms/web/page_clock.hpp"

namespace {

using virtual_pc::Machine;
using virtual_pc::Service;
using web::PageClock;

constexpr double refresh_ms = 1000.0 / virtual_pc::refresh_hz;
constexpr double paint_late_ms[] = {0.2, 1.3, 0.05, 2.7, 0.9, 0.0, 4.1};
constexpr double most_late_ms = *std::max_element(std::begin(paint_late_ms), std::end(paint_late_ms));

struct Browser {
    const char* name;
    double tick_ms;   // performance.now()'s step
    double paint_ms;  // the time from one paint to the next
};

std::ostream& operator<<(std::ostream& out, const Browser& browser) { return out << browser.name; }

// A browser's page as the machine sees it: performance.now() in ticks, a
// little time passing at every reading as the program runs, and a sleep
// that lasts until the first paint at or after its moment by that clock.
// Paints come at a steady rate, each a changing amount late, and none for
// a while after paint `hold_up_at`, as in a hidden tab.
class FakePage final : public web::PageTimers {
   public:
    FakePage(const Browser& browser, int hold_up_at, double hold_up_ms)
        : browser_(browser), hold_up_at_(hold_up_at), hold_up_ms_(hold_up_ms) {}

    double now_ms() override {
        true_ms += 0.003;
        return std::floor(true_ms / browser_.tick_ms) * browser_.tick_ms;
    }
    void sleep_until_ms(double ms) override {
        do {
            const int paint = int(paints.size());
            double at = 5000.0 + paint * browser_.paint_ms + paint_late_ms[paint % std::size(paint_late_ms)];
            if (hold_up_at_ >= 0 && paint >= hold_up_at_) at += hold_up_ms_;
            true_ms = std::max(true_ms, at);
            paints.push_back(true_ms);
        } while (now_ms() < ms);
    }

    double true_ms = 5000.0;
    std::vector<double> paints;  // true times

   private:
    Browser browser_;
    int hold_up_at_;
    double hold_up_ms_;
};

// Each frame as it reached the screen: the machine's time, in dots, and the
// paint it was made at. Esc after the last one wanted.
struct Frame {
    std::uint64_t dot;
    std::size_t paint;
};

class FrameTimes final : public virtual_pc::Observer {
   public:
    FrameTimes(Machine& machine, FakePage& page, std::size_t frames)
        : machine_(machine), page_(page), frames_(frames) {}

    void called(Service service, std::uint32_t, bool) override {
        if (service != Service::copy_to_video_memory) return;
        frames.push_back({machine_.clock().now(), page_.paints.size()});
        if (frames.size() == frames_) machine_.receive_scan_code(platform::pc::esc_make_code);
    }

    std::vector<Frame> frames;

   private:
    Machine& machine_;
    FakePage& page_;
    std::size_t frames_;
};

// The page time of a dot: the machine's time counts from the clock's first
// reading of the page's, 5000 ms at every tick here.
double page_ms_of(std::uint64_t dot) { return 5000.0 + double(dot) / web::dots_per_ms; }

std::vector<Frame> run(FakePage& page, std::size_t frames) {
    PageClock clock(page);
    Machine machine(&clock);
    FrameTimes times(machine, page, frames);
    machine.set_observer(&times);
    virtual_pc::run_intro(machine);
    return times.frames;
}

// A paint comes at most this long after the one before, so it may find this
// many retraces due at most.
std::size_t most_due_at_a_paint(const Browser& browser) {
    return std::size_t(std::ceil((browser.paint_ms + most_late_ms) / refresh_ms));
}

std::size_t most_frames_at_one_paint(const std::vector<Frame>& frames) {
    std::size_t most = 0;
    for (std::size_t i = 0, j = 0; i < frames.size(); i = j) {
        while (j < frames.size() && frames[j].paint == frames[i].paint) ++j;
        most = std::max(most, j - i);
    }
    return most;
}

class WebPageClock : public testing::TestWithParam<Browser> {};

TEST_P(WebPageClock, ShowsEachPaintTheFrameOfTheLastRetraceBeforeItAtTheModeThirteenRate) {
    const Browser browser = GetParam();
    FakePage page(browser, -1, 0);
    const std::vector<Frame> frames = run(page, 701);
    ASSERT_EQ(frames.size(), 701u);
    const double tick_dots = (browser.tick_ms + 0.1) * web::dots_per_ms;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        // The machine's time held at each retrace: none skipped, none early.
        const double gap = double(frames[i].dot - frames[i - 1].dot);
        ASSERT_NEAR(gap, double(virtual_pc::dots_per_refresh), tick_dots) << "frame " << i + 1;
        // Made at the first paint at or after that retrace, by the page's
        // clock, which may read up to a tick behind.
        const double retrace_ms = page_ms_of(frames[i].dot);
        const std::size_t paint = frames[i].paint - 1;
        ASSERT_GE(page.paints[paint], retrace_ms - 0.1) << "frame " << i + 1 << " came before its retrace";
        ASSERT_TRUE(paint == 0 || page.paints[paint - 1] < retrace_ms + browser.tick_ms + 0.1)
            << "frame " << i + 1 << " waited a paint too long";
    }
    EXPECT_LE(most_frames_at_one_paint(frames), most_due_at_a_paint(browser));
}

TEST_P(WebPageClock, GoesOnAtTheRetraceRateAfterAHoldUpWithoutCatchingUp) {
    // As when a tab is hidden for a second and paints nothing meanwhile.
    const Browser browser = GetParam();
    FakePage page(browser, 100, 1000.0);
    const std::vector<Frame> frames = run(page, 300);
    ASSERT_EQ(frames.size(), 300u);
    std::size_t after_hold_up = 0;
    for (std::size_t i = 1; i < frames.size(); ++i)
        if (page.paints[frames[i].paint - 1] - page.paints[frames[i - 1].paint - 1] > 500) after_hold_up = i;
    ASSERT_GT(after_hold_up, 0u) << "the hold-up never happened";
    EXPECT_LE(most_frames_at_one_paint(frames), most_due_at_a_paint(browser))
        << "the frames missed in the hold-up were run to catch up";
    // The first frame after it is at the page's time; from there on, one
    // at each retrace.
    const double tick_dots = (browser.tick_ms + 0.1) * web::dots_per_ms;
    for (std::size_t i = after_hold_up + 2; i < frames.size(); ++i)
        ASSERT_NEAR(double(frames[i].dot - frames[i - 1].dot), double(virtual_pc::dots_per_refresh),
                    tick_dots)
            << "frame " << i + 1;
}

// Performance.now() ticks in 5 us where the page is isolated, in 100 us in
// Chromium otherwise, and in a whole millisecond in some browsers; screens
// paint 60 times a second as a rule, some 144 times, and a busy or slow
// one 30 times.
constexpr Browser browsers[] = {
    {"isolated_60Hz", 0.005, 1000.0 / 60},  {"chromium_60Hz", 0.1, 1000.0 / 60},
    {"millisecond_60Hz", 1.0, 1000.0 / 60}, {"chromium_144Hz", 0.1, 1000.0 / 144},
    {"chromium_30Hz", 0.1, 1000.0 / 30},
};
INSTANTIATE_TEST_SUITE_P(Browsers, WebPageClock, testing::ValuesIn(browsers),
                         [](const testing::TestParamInfo<Browser>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
