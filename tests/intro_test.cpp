// The program's spine on the virtual PC: the order of its calls to the
// platform, its one failure path and how the Esc poll ends it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/intro.hpp"
#include "platforms/virtual_pc/machine.hpp"
#include "support/case_names.hpp"

namespace {

using virtual_pc::Machine;
using virtual_pc::Service;

constexpr std::uint8_t esc = platform::pc::esc_make_code;
constexpr std::uint8_t esc_up = platform::pc::esc_break_code;
constexpr std::uint8_t enter_up = platform::pc::enter_break_code;

struct Call {
    Service service;
    std::uint32_t argument;
    bool succeeded;
    bool operator==(const Call&) const = default;
};

std::string describe(const std::vector<Call>& calls) {
    std::string text;
    for (const Call& call : calls) {
        text += virtual_pc::service_name(call.service);
        // Appended piece by piece: GCC 12 at -O3 warns falsely
        // (-Wrestrict) about "literal" + std::string temporaries.
        text += '(';
        text += std::to_string(call.argument);
        text += call.succeeded ? ")\n" : " failed)\n";
    }
    return text;
}

// Records the program's calls and plays a script of keyboard bytes, one per
// poll; the last byte stays on the wire, as the controller keeps it.
class Recorder : public virtual_pc::Observer {
   public:
    explicit Recorder(Machine& machine, std::vector<std::uint8_t> keys = {esc})
        : machine_(machine), keys_(std::move(keys)) {}

    void called(Service service, std::uint32_t argument, bool succeeded) override {
        if (service == Service::copy_to_video_memory) ++frames;
        // The frame loop repeats itself; keep start-up and the first frame whole.
        if (calls.size() < 64) calls.push_back({service, argument, succeeded});
        last = {service, argument, succeeded};
    }
    void before_keyboard_read(std::uint64_t poll) override {
        if (poll < keys_.size()) machine_.receive_scan_code(keys_[poll]);
    }

    std::vector<Call> calls;
    Call last{};
    int frames = 0;

   private:
    Machine& machine_;
    std::vector<std::uint8_t> keys_;
};

constexpr std::uint32_t mode_13h = platform::pc::graphics_mode_320x200;
constexpr std::uint32_t mode_03h = platform::pc::text_mode_80x25;

TEST(Intro, StartsUpInOrderThenRunsAFrameAndShutsDownOnEsc) {
    Machine machine;
    Recorder recorder(machine);
    machine.set_observer(&recorder);

    EXPECT_EQ(virtual_pc::run_intro(machine), 0);

    const std::vector<Call> expected{
        {Service::set_video_mode, mode_13h, true}, {Service::resize_memory_block, 6400, true},
        {Service::allocate_memory, 4000, true},    {Service::allocate_memory, 4000, true},
        {Service::allocate_memory, 5000, true},    {Service::allocate_memory, 5000, true},
        {Service::allocate_memory, 5000, true},    {Service::load_palette, 0, true},  // start-up's upload
        {Service::load_palette, 0, true},  // the first frame's text step
        {Service::wait_vertical_retrace, 0, true}, {Service::copy_to_video_memory, 0, true},
        {Service::read_keyboard_port, esc, true},  {Service::set_video_mode, mode_03h, true},
        {Service::terminate_process, 0, true},
    };
    EXPECT_EQ(recorder.calls, expected) << describe(recorder.calls);
    EXPECT_TRUE(machine.standard_output().empty());
    EXPECT_EQ(machine.mode(), platform::VideoMode::text_80x25);
}

TEST(Intro, StoresEachBufferHandleAsItIsClaimed) {
    Machine machine;
    Recorder recorder(machine);
    machine.set_observer(&recorder);
    virtual_pc::run_intro(machine);

    const control::Buffers& buffers = control::program.buffers;
    const std::uint8_t* const handles[] = {buffers.mosaic_buffer, buffers.row_wave_buffer,
                                           buffers.column_wave_buffer, buffers.frame_buffer,
                                           buffers.text_layer};
    const std::size_t sizes[] = {64000, 64000, 80000, 80000, 80000};
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(handles[i], nullptr) << "buffer " << i;
        // Blocks are handed out one after the other, each at least its size.
        if (i > 0) {
            EXPECT_GE(std::size_t(handles[i] - handles[i - 1]), sizes[i - 1]) << "buffer " << i;
        }
    }
}

// A failure at any of the five allocations restores the text mode, prints the
// message once on it and ends with code 1: nothing drawn, no palette, no
// further allocation.
class FailedAllocation : public testing::TestWithParam<int> {};

TEST_P(FailedAllocation, RestoresTextModeThenPrintsTheMessageAndExitsWithOne) {
    const int failing = GetParam();  // 1 to 5
    const std::uint32_t sizes[] = {4000, 4000, 5000, 5000, 5000};
    std::uint32_t enough = 6400;
    for (int i = 0; i < failing - 1; ++i) enough += sizes[i];

    Machine machine;
    machine.set_free_paragraphs(enough + sizes[failing - 1] - 1);
    Recorder recorder(machine);
    machine.set_observer(&recorder);

    EXPECT_EQ(virtual_pc::run_intro(machine), 1);

    std::vector<Call> expected{{Service::set_video_mode, mode_13h, true},
                               {Service::resize_memory_block, 6400, true}};
    for (int i = 0; i < failing - 1; ++i) expected.push_back({Service::allocate_memory, sizes[i], true});
    expected.push_back({Service::allocate_memory, sizes[failing - 1], false});
    expected.push_back({Service::set_video_mode, mode_03h, true});
    expected.push_back({Service::print_dollar_string, 7, true});
    expected.push_back({Service::terminate_process, 1, true});
    EXPECT_EQ(recorder.calls, expected) << describe(recorder.calls);
    EXPECT_EQ(machine.standard_output(), "SICK?\n\r");
    EXPECT_EQ(machine.mode(), platform::VideoMode::text_80x25);
    EXPECT_EQ(recorder.frames, 0);
}

INSTANTIATE_TEST_SUITE_P(AtEachBuffer, FailedAllocation, testing::Range(1, 6));

TEST(Intro, TooLittleMemoryForTheProgramBlockTakesTheFailurePath) {
    Machine machine;
    machine.set_free_paragraphs(5000);
    EXPECT_EQ(virtual_pc::run_intro(machine), 1);
    EXPECT_EQ(machine.standard_output(), "SICK?\n\r");
    EXPECT_EQ(machine.frames_copied(), 0u);
}

struct KeyScript {
    const char* name;
    std::vector<std::uint8_t> polls;  // the byte on the wire at each poll
    int frames;                       // frames presented before Esc ends the loop
};

void PrintTo(const KeyScript& c, std::ostream* out) {
    testing_support::print_case(out, c.name, "polls", c.polls, "frames", c.frames);
}

class EscPoll : public testing::TestWithParam<KeyScript> {};

TEST_P(EscPoll, EndsTheLoopOnlyWhenTheLastByteIsEscsMakeCode) {
    Machine machine;
    Recorder recorder(machine, GetParam().polls);
    machine.set_observer(&recorder);
    EXPECT_EQ(virtual_pc::run_intro(machine), 0);
    EXPECT_EQ(recorder.frames, GetParam().frames);
    EXPECT_EQ(machine.polls(), std::uint64_t(GetParam().frames));
    EXPECT_EQ(recorder.last.service, Service::terminate_process);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, EscPoll,
    testing::Values(KeyScript{"EscHeldAtStartStillShowsOneFrame", {esc}, 1},
                    KeyScript{"ReleaseOfEnterThatStartedTheProgram", {enter_up, enter_up, esc}, 3},
                    KeyScript{"EscReleasedBetweenPollsKeepsRunning", {esc_up, esc_up, esc_up, esc}, 4},
                    KeyScript{"AnotherKeyPressedWhileEscIsHeldUntilEscRepeats", {0x1E, 0x1E, esc}, 3}),
    testing_support::case_name);

TEST(Intro, KeysTypedDuringTheRunStayInTheKeyboardBuffer) {
    Machine machine;
    std::vector<std::uint8_t> keys;
    for (int i = 0; i < 20; ++i) keys.push_back(i % 2 ? 0x9E : 0x1E);  // 'a' pressed and released
    keys.push_back(esc);
    Recorder recorder(machine, keys);
    machine.set_observer(&recorder);
    virtual_pc::run_intro(machine);
    // The program never reads the BIOS buffer: every press is still there.
    std::vector<std::uint8_t> expected(10, 0x1E);
    expected.push_back(esc);
    EXPECT_EQ(machine.keyboard_buffer(), expected);
}

TEST(Intro, RunsAgainFromTheStoredStateAfterARunChangedIt) {
    Machine machine;
    Recorder first(machine, {0x1E, 0x1E, 0x1E, esc});
    machine.set_observer(&first);
    virtual_pc::run_intro(machine);
    const auto after_first = control::program.waves.row_wave_phase;

    Machine again;
    Recorder second(again, {0x1E, 0x1E, 0x1E, esc});
    again.set_observer(&second);
    virtual_pc::run_intro(again);
    EXPECT_EQ(control::program.waves.row_wave_phase, after_first);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.video_memory()), 64000),
              std::string(reinterpret_cast<const char*>(machine.video_memory()), 64000));
}

}  // namespace
