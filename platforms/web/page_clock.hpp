// The virtual PC's clock on a web page: the page's own clock drives the
// 70.086 Hz retrace, and the machine sleeps until the browser's paints so
// that the browser keeps its event loop.
#pragma once

#include <cstdint>

#include "platforms/virtual_pc/machine.hpp"

namespace web {

// What the page offers: a clock in milliseconds (performance.now()) and a
// sleep that hands the event loop back to the browser until a moment of
// that clock, or as soon after it as the page next runs.
class PageTimers {
   public:
    virtual ~PageTimers() = default;
    virtual double now_ms() = 0;
    virtual void sleep_until_ms(double ms) = 0;
};

inline constexpr double dots_per_ms = double(virtual_pc::dot_clock_hz) / 1000.0;

// A page never wakes exactly on time: the machine sleeps until the first
// paint at or after the retrace, up to a paint late (17 ms at 60 Hz, more on
// a slow screen or a busy page), and a tab that was hidden paints again only
// once it is shown; and the page's clock ticks in steps of up to a
// millisecond. The retrace pulse lasts only 64 microseconds, so a wake-up
// that is late is taken as on time: the machine's time is held at the start
// of the pulse for a few milliseconds, long enough for the program to see
// it, and runs behind the page's clock by that much until the next sleep,
// which is again timed from the page's clock, so the rate never drifts. The
// retraces that passed meanwhile come at once, one frame each, so that a
// paint that comes after two retraces shows the second one's frame. A
// wake-up later than a few refreshes is not made up for: the page was held
// up (a hidden tab, a busy script), the machine's time jumps to the page's,
// and it waits for the next retrace from there rather than running the
// frames it missed back to back.
class PageClock final : public virtual_pc::Clock {
   public:
    static constexpr std::uint64_t late_limit = 6 * virtual_pc::dots_per_refresh;
    static constexpr std::uint64_t pulse_hold = std::uint64_t(4 * dots_per_ms);

    explicit PageClock(PageTimers& timers) : timers_(timers), origin_ms_(timers.now_ms()) {}

    std::uint64_t now() override {
        const std::uint64_t page = page_dots();
        const std::uint64_t held = page > lateness_ ? page - lateness_ : 0;
        if (held > last_) last_ = held;
        return last_;
    }

    void sleep_until(std::uint64_t dot) override {
        if (dot > page_dots()) timers_.sleep_until_ms(origin_ms_ + double(dot) / dots_per_ms);
        const std::uint64_t woken = page_dots();
        const std::uint64_t late = woken > dot ? woken - dot : 0;
        if (late < late_limit) {
            lateness_ = late + pulse_hold;
            if (dot > last_) last_ = dot;
        } else {
            lateness_ = 0;
        }
    }

   private:
    std::uint64_t page_dots() {
        const double ms = timers_.now_ms() - origin_ms_;
        return ms > 0 ? std::uint64_t(ms * dots_per_ms) : 0;
    }

    PageTimers& timers_;
    double origin_ms_;
    std::uint64_t lateness_ = 0;
    std::uint64_t last_ = 0;
};

}  // namespace web
