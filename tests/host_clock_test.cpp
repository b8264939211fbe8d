// The host clock the desktop player runs the intro on, held and released:
// the pause of the player. While held the machine's time stands still; once
// released it goes on from the same dot, so the intro resumes exactly where
// it was, with no frames skipped and none made up for in a burst.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platforms/virtual_pc/machine.hpp"

namespace {

using namespace virtual_pc;
using namespace std::chrono_literals;

constexpr std::uint64_t dots_per_ms = dot_clock_hz / 1000;

TEST(HostClock, HeldItReadsTheSameDotAndReleasedItGoesOnFromThere) {
    HostClock clock;
    std::this_thread::sleep_for(5ms);
    clock.hold();
    EXPECT_TRUE(clock.held());
    const std::uint64_t at_hold = clock.now();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(clock.now(), at_hold);
    clock.release();
    EXPECT_FALSE(clock.held());
    const std::uint64_t after = clock.now();
    EXPECT_GE(after, at_hold);
    EXPECT_LT(after - at_hold, 150 * dots_per_ms) << "the 300 ms held passed for the machine";
    EXPECT_GE(clock.held_ns(), 300'000'000);
}

TEST(HostClock, AWaitForALaterDotLastsAsLongAsTheHoldOnTopOfItsOwnTime) {
    HostClock clock;
    const std::uint64_t target = clock.now() + 20 * dots_per_ms;
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        clock.sleep_until(target);
        woke = true;
    });
    clock.hold();
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(woke) << "woke while the clock was held";
    clock.release();
    sleeper.join();
    EXPECT_GE(clock.now(), target);
}

// The intro on a host clock that is held for 300 ms after frame 10: every
// frame is the one the virtual PC computes at its place in the sequence, and
// the machine's time from frame 10 to frame 11 is one refresh (a few under
// load), not the 21 refreshes the hold lasted.
TEST(HostClock, FramesAfterAHoldContinueTheSequenceExactly) {
    constexpr std::uint64_t hold_after = 10;
    constexpr std::uint64_t last = 30;
    struct Frame {
        std::vector<std::uint8_t> pixels_and_dac;
        std::uint64_t dot = 0;
        std::chrono::steady_clock::time_point shown;
    };
    struct Recorder : Observer {
        Machine& machine;
        HostClock* clock;
        std::vector<Frame> frames;
        std::atomic<bool> held{false};
        Recorder(Machine& m, HostClock* c) : machine(m), clock(c) {}
        void called(Service service, std::uint32_t, bool) override {
            if (service != Service::copy_to_video_memory) return;
            Frame frame;
            frame.pixels_and_dac.assign(machine.video_memory(),
                                        machine.video_memory() + platform::screen_bytes);
            frame.pixels_and_dac.insert(frame.pixels_and_dac.end(), machine.dac(),
                                        machine.dac() + platform::dac_bytes);
            frame.dot = machine.now();
            frame.shown = std::chrono::steady_clock::now();
            frames.push_back(std::move(frame));
            if (clock && frames.size() == hold_after) {
                clock->hold();
                held = true;
            }
        }
        void before_keyboard_read(std::uint64_t poll) override {
            if (poll + 1 >= last) machine.receive_scan_code(0x01);
        }
    };

    std::vector<Frame> expected;
    {
        Machine machine;
        Recorder recorder(machine, nullptr);
        machine.set_observer(&recorder);
        run_intro(machine);
        expected = std::move(recorder.frames);
    }

    HostClock clock;
    auto machine = std::make_unique<Machine>(&clock);
    Recorder recorder(*machine, &clock);
    machine->set_observer(&recorder);
    std::thread intro([&] { run_intro(*machine); });
    while (!recorder.held) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(machine->frames_copied(), hold_after) << "a frame was shown while the clock was held";
    clock.release();
    intro.join();

    ASSERT_EQ(recorder.frames.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(recorder.frames[i].pixels_and_dac, expected[i].pixels_and_dac) << "frame " << i + 1;
    const Frame& before = recorder.frames[hold_after - 1];
    const Frame& after = recorder.frames[hold_after];
    const std::uint64_t refreshes = after.dot / dots_per_refresh - before.dot / dots_per_refresh;
    EXPECT_GE(refreshes, 1u);
    EXPECT_LT(refreshes, 10u) << "the machine's time ran on while the clock was held";
    EXPECT_GE(after.shown - before.shown, 300ms) << "the frame did not hold";
}

}  // namespace
