// The virtual PC's hardware: the DAC's ports, the retrace clock, the
// keyboard latch and DOS memory, as the intro's services rely on them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platforms/virtual_pc/machine.hpp"
#include "support/case_names.hpp"

namespace {

using namespace virtual_pc;
namespace pc = platform::pc;

TEST(VirtualPc, RefreshesAtTheModeThirteenRate) {
    // These are the standard VGA timings, 800 dots by 449 lines. At 25.175 MHz that gives 25175000
    // / 359200 = 70.086 refreshes a second.
    EXPECT_EQ(dots_per_refresh, 359200u);
    EXPECT_NEAR(refresh_hz, 70.086, 0.0005);
}

TEST(VirtualPc, DacTakesTriplesFromTheWriteIndexAndKeepsSixBits) {
    Machine machine;
    // Entry 255 holds bytes 765 to 767, three for each entry, so the fourth value written below
    // already belongs to the next entry.
    machine.port_out(pc::dac_write_index_port, 255);
    for (std::uint8_t v : {0x3F, 0x40, 0xFF, 1, 2, 3}) machine.port_out(pc::dac_data_port, v);
    EXPECT_EQ(machine.dac()[765], 0x3F);
    EXPECT_EQ(machine.dac()[766], 0x00);  // 40h has no bits in the low six
    EXPECT_EQ(machine.dac()[767], 0x3F);
    // The index wraps from 255 to entry 0.
    EXPECT_EQ(machine.dac()[0], 1);
    EXPECT_EQ(machine.dac()[1], 2);
    EXPECT_EQ(machine.dac()[2], 3);
}

TEST(VirtualPc, NewWriteIndexRestartsAtRed) {
    Machine machine;
    machine.port_out(pc::dac_write_index_port, 10);
    // Leaves entry 10 with only its red sent, so the next index write comes in the middle of a
    // triple.
    machine.port_out(pc::dac_data_port, 5);
    machine.port_out(pc::dac_write_index_port, 20);
    for (std::uint8_t v : {7, 8, 9}) machine.port_out(pc::dac_data_port, v);
    // The lone red never reached the table: an entry changes only when its triple is complete.
    EXPECT_EQ(machine.dac()[30], 0);
    // If the old triple had gone on, 7 would have been taken as a green. It is the red of entry
    // 20, at byte 60.
    EXPECT_EQ(machine.dac()[60], 7);
    EXPECT_EQ(machine.dac()[62], 9);
}

// For a dot inside a pulse, next is the dot itself; otherwise it is the first dot of the following
// pulse.
struct RetraceCase {
    std::uint64_t dot;
    bool in_retrace;
    std::uint64_t next;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type it prints.
void PrintTo(const RetraceCase& c, std::ostream* out) {
    testing_support::print_case(out, "", "dot", c.dot, "in_retrace", c.in_retrace, "next", c.next);
}

class RetraceClock : public testing::TestWithParam<RetraceCase> {};

TEST_P(RetraceClock, ShowsBitThreeOnlyDuringTheSyncPulse) {
    const RetraceCase& c = GetParam();
    Machine machine;
    EXPECT_EQ(machine.in_vertical_retrace(c.dot), c.in_retrace);
    EXPECT_EQ(machine.next_vertical_retrace(c.dot), c.next);
}

constexpr std::uint64_t start = retrace_start_dot;
// One past the last dot of the pulse: end - 1 is still in retrace, while end has to wait for the
// pulse of the next refresh.
constexpr std::uint64_t end = retrace_start_dot + retrace_dots;
INSTANTIATE_TEST_SUITE_P(Dots, RetraceClock,
                         testing::Values(RetraceCase{0, false, start}, RetraceCase{start - 1, false, start},
                                         RetraceCase{start, true, start}, RetraceCase{end - 1, true, end - 1},
                                         RetraceCase{end, false, start + dots_per_refresh},
                                         RetraceCase{dots_per_refresh + start + 5, true,
                                                     dots_per_refresh + start + 5}));

TEST(VirtualPc, RetraceWaitReturnsAtOnceInsideAPulseAndAfterACopyWaitsForTheNext) {
    // Declared before the machine, which holds a pointer to it, so that it is destroyed after it.
    VirtualClock clock;
    Machine machine(&clock);
    machine.wait_vertical_retrace();
    EXPECT_EQ(clock.now(), start);
    machine.wait_vertical_retrace();  // still in the same pulse
    EXPECT_EQ(clock.now(), start);
    std::uint8_t frame[platform::screen_bytes] = {};
    machine.copy_to_video_memory(frame);
    machine.wait_vertical_retrace();
    // The wait after the copy does not return in the old pulse but ends exactly one refresh,
    // 359200 dots, after the first.
    EXPECT_EQ(clock.now(), start + dots_per_refresh);
}

// What the keyboard sends before each read of port 60h, and what that read
// gives.
struct Delivery {
    std::vector<std::uint8_t> sent;
    std::uint8_t read;
};

struct DeliveryCase {
    const char* name;
    std::vector<Delivery> reads;
};

void PrintTo(const DeliveryCase& c, std::ostream* out) {
    testing_support::print_case(out, c.name, "reads", c.reads.size());
}

class KeyboardDelivery : public testing::TestWithParam<DeliveryCase> {};

// One machine serves all steps of a case, so bytes left unread in one step are still waiting in
// the next.
TEST_P(KeyboardDelivery, HandsEveryByteToAReadInOrderAndKeepsTheLastOnTheLatch) {
    Machine machine;
    std::string got, want;
    for (const Delivery& step : GetParam().reads) {
        for (std::uint8_t code : step.sent) machine.receive_scan_code(code);
        // Numbers joined into strings make a failure show the whole sequence, not just the first
        // wrong read.
        got += std::to_string(machine.port_in(pc::keyboard_data_port)) + " ";
        want += std::to_string(step.read) + " ";
    }
    EXPECT_EQ(got, want);
}

constexpr std::uint8_t esc = pc::esc_make_code;
constexpr std::uint8_t esc_up = pc::esc_break_code;
constexpr std::uint8_t a = 0x1E;
constexpr std::uint8_t a_up = a | pc::break_bit;

// Codes 1 to 20, sent at once.
std::vector<std::uint8_t> twenty_codes() {
    std::vector<std::uint8_t> codes;
    for (std::uint8_t code = 1; code <= 20; ++code) codes.push_back(code);
    return codes;
}

// The first is taken at once, 16 wait, the 17th finds no room and becomes
// the overrun code, the rest are lost, and so is a code sent while 16 still
// wait; once there is room again, a code queues behind the overrun code as
// usual.
std::vector<Delivery> overflow_reads() {
    // Code 1 goes to the latch, 2 to 17 wait, 18 turns into the overrun code, and 19 and 20 are
    // dropped.
    std::vector<Delivery> reads{{twenty_codes(), 1}};
    // The read of 1 moved 2 to the latch, but 3 to 17 and the overrun code still make 16 waiting,
    // so the a_up sent before the second read is lost.
    for (std::uint8_t code = 2; code <= 17; ++code)
        reads.push_back({code == 2 ? std::vector<std::uint8_t>{a_up} : std::vector<std::uint8_t>{}, code});
    reads.push_back({{}, pc::overrun_code});
    // Nothing is waiting any more, so the latch repeats its last byte. A stored a_up would have
    // appeared here.
    reads.push_back({{}, pc::overrun_code});
    reads.push_back({{a}, a});
    return reads;
}

// A read with nothing waiting gives the last byte again, or 0 if none ever came. This is why a tap
// reads as esc, esc_up, esc_up, and why a held key reads as its make code even between repeats.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardDelivery,
    testing::Values(
        DeliveryCase{"NothingSentReadsZero", {{{}, 0}, {{}, 0}}},
        DeliveryCase{"TapBetweenTwoReads", {{{esc, esc_up}, esc}, {{}, esc_up}, {{}, esc_up}}},
        DeliveryCase{"TapTap", {{{a, a_up, a, a_up}, a}, {{}, a_up}, {{}, a}, {{}, a_up}, {{}, a_up}}},
        DeliveryCase{"HeldWithTheKeyboardsRepeats",
                     {{{esc}, esc}, {{}, esc}, {{esc}, esc}, {{}, esc}, {{esc_up}, esc_up}}},
        DeliveryCase{"AnotherKeyWhileOneIsHeld", {{{esc}, esc}, {{a}, a}, {{}, a}, {{esc}, esc}}},
        DeliveryCase{"ExtendedKeyTappedBytesInOrder",
                     {{{0xE0, 0x4B, 0xE0, 0xCB}, 0xE0}, {{}, 0x4B}, {{}, 0xE0}, {{}, 0xCB}}},
        DeliveryCase{"SentWhileTheLatchIsUnreadWaitsForTheRead", {{{a}, a}, {{a_up}, a_up}, {{}, a_up}}},
        DeliveryCase{"OverflowLosesTheNewestAndSaysSo", overflow_reads()}),
    testing_support::case_name);

TEST(VirtualPc, KeyboardLatchCanBeLookedAtWithoutTakingIt) {
    Machine machine;
    machine.receive_scan_code(esc);
    machine.receive_scan_code(esc_up);
    // Looking twice gives the same byte, whereas the port read below takes it and brings the next
    // one to the latch. The queue lists only the bytes behind the latch.
    EXPECT_EQ(machine.keyboard_latch(), esc);
    EXPECT_EQ(machine.keyboard_latch(), esc);
    EXPECT_EQ(machine.keyboard_queue(), std::vector<std::uint8_t>{esc_up});
    EXPECT_EQ(machine.port_in(pc::keyboard_data_port), esc);
    EXPECT_EQ(machine.keyboard_latch(), esc_up);
    EXPECT_TRUE(machine.keyboard_queue().empty());
}

TEST(VirtualPc, BiosBufferStoresOnlyPressesWhileThereIsRoom) {
    Machine machine;
    for (std::uint8_t code : {a, a_up, esc, esc_up}) machine.receive_scan_code(code);
    // The two releases leave no entry. Nothing reads port 60h here, so the buffer fills as the
    // codes arrive.
    EXPECT_EQ(machine.keyboard_buffer(), (std::vector<std::uint8_t>{a, esc}));
    // More presses than the buffer has room for; those beyond keyboard_buffer_keys are dropped and
    // the size stays at the limit.
    for (int i = 0; i < 20; ++i) machine.receive_scan_code(a);
    EXPECT_EQ(machine.keyboard_buffer().size(), keyboard_buffer_keys);
}

TEST(VirtualPc, ModeThirteenClearsVideoMemory) {
    Machine machine;
    std::uint8_t frame[platform::screen_bytes];
    // The pattern gives the mode change something to clear; on memory that was still zero the
    // check would prove nothing.
    for (int i = 0; i < platform::screen_bytes; ++i) frame[i] = std::uint8_t(i);
    machine.copy_to_video_memory(frame);
    machine.set_video_mode(platform::VideoMode::graphics_320x200);
    for (int i = 0; i < platform::screen_bytes; ++i) ASSERT_EQ(machine.video_memory()[i], 0) << "at " << i;
}

// Runs as the program inside the machine and reports through its exit code: 1 if the first
// allocation fails, 7 if only the second, oversized one does, and 2 if both succeed.
void shrink_then_claim() {
    platform::resize_memory_block(100);
    platform::Block a = platform::allocate_memory(1000);
    platform::Block b = platform::allocate_memory(0xFFFF);
    platform::terminate_process(a.failed() ? 1 : b.failed() ? 7 : 2);
}

TEST(VirtualPc, AllocationsComeFromWhatTheResizeFreedAndFailBeyondIt) {
    Machine machine;
    machine.set_free_paragraphs(2000);
    EXPECT_EQ(machine.run(shrink_then_claim), 7);
    // Of 2000 paragraphs the program keeps 100 and claims 1000, which leaves 900. The failed
    // request for FFFFh takes nothing.
    EXPECT_EQ(machine.free_paragraphs(), 900u);
}

}  // namespace

namespace {

TEST(VirtualPc, WholePaletteUploadEqualsTheSamePortWritesOneByOne) {
    std::uint8_t dac[platform::dac_bytes];
    // The sum wraps at 256 and often exceeds 63, so both ways of loading must also cut values to
    // six bits: i = 2 gives 85, or 55h, which is stored as 15h.
    for (int i = 0; i < platform::dac_bytes; ++i) dac[i] = std::uint8_t(i * 37 + 11);
    virtual_pc::Machine by_ports, whole;
    // Leave both DACs mid-entry first, as a half-finished upload would.
    for (auto* m : {&by_ports, &whole}) {
        m->port_out(platform::pc::dac_write_index_port, 9);
        m->port_out(platform::pc::dac_data_port, 5);
    }
    // Setting the index drops the half-written entry 9. The whole upload has to do the same by
    // itself, or its colours would be shifted.
    by_ports.port_out(platform::pc::dac_write_index_port, 0);
    for (std::uint8_t v : dac) by_ports.port_out(platform::pc::dac_data_port, v);
    whole.load_palette(dac);
    for (auto* m : {&by_ports, &whole}) {
        // Equal tables alone would not show where each index was left. Three more writes do: after
        // 768 bytes the index has wrapped to 0, so both machines must change entry 0.
        for (std::uint8_t v : {1, 2, 3}) m->port_out(platform::pc::dac_data_port, v);
    }
    EXPECT_EQ(std::memcmp(by_ports.dac(), whole.dac(), platform::dac_bytes), 0);
    EXPECT_EQ(whole.dac()[0], 1);  // the upload left the index at entry 0
}

}  // namespace
