// The virtual PC's hardware: the DAC's ports, the retrace clock, the
// keyboard latch and DOS memory, as the intro's services rely on them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/virtual_pc/machine.hpp"

namespace {

using namespace platform::virtual_pc;

TEST(VirtualPc, RefreshesAtTheModeThirteenRate) {
    EXPECT_EQ(dots_per_refresh, 359200u);
    EXPECT_NEAR(refresh_hz, 70.086, 0.0005);
}

TEST(VirtualPc, DacTakesTriplesFromTheWriteIndexAndKeepsSixBits) {
    Machine machine;
    machine.port_out(dac_write_index_port, 255);
    for (std::uint8_t v : {0x3F, 0x40, 0xFF, 1, 2, 3}) machine.port_out(dac_data_port, v);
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
    machine.port_out(dac_write_index_port, 10);
    machine.port_out(dac_data_port, 5);
    machine.port_out(dac_write_index_port, 20);
    for (std::uint8_t v : {7, 8, 9}) machine.port_out(dac_data_port, v);
    EXPECT_EQ(machine.dac()[30], 0);
    EXPECT_EQ(machine.dac()[60], 7);
    EXPECT_EQ(machine.dac()[62], 9);
}

struct RetraceCase {
    std::uint64_t dot;
    bool in_retrace;
    std::uint64_t next;
};

class RetraceClock : public testing::TestWithParam<RetraceCase> {};

TEST_P(RetraceClock, ShowsBitThreeOnlyDuringTheSyncPulse) {
    const RetraceCase& c = GetParam();
    Machine machine;
    EXPECT_EQ(machine.in_vertical_retrace(c.dot), c.in_retrace);
    EXPECT_EQ(machine.next_vertical_retrace(c.dot), c.next);
}

constexpr std::uint64_t start = retrace_start_dot;
constexpr std::uint64_t end = retrace_start_dot + retrace_dots;
INSTANTIATE_TEST_SUITE_P(Dots, RetraceClock,
                         testing::Values(RetraceCase{0, false, start}, RetraceCase{start - 1, false, start},
                                         RetraceCase{start, true, start},
                                         RetraceCase{end - 1, true, end - 1},
                                         RetraceCase{end, false, start + dots_per_refresh},
                                         RetraceCase{dots_per_refresh + start + 5, true,
                                                     dots_per_refresh + start + 5}));

TEST(VirtualPc, RetraceWaitReturnsAtOnceInsideAPulseAndAfterACopyWaitsForTheNext) {
    VirtualClock clock;
    Machine machine(&clock);
    machine.wait_vertical_retrace();
    EXPECT_EQ(clock.now(), start);
    machine.wait_vertical_retrace();  // still in the same pulse
    EXPECT_EQ(clock.now(), start);
    std::uint8_t frame[platform::screen_bytes] = {};
    machine.copy_to_video_memory(frame);
    machine.wait_vertical_retrace();
    EXPECT_EQ(clock.now(), start + dots_per_refresh);
}

TEST(VirtualPc, KeyboardLatchHoldsTheLastByteAndTheBufferOnlyPresses) {
    Machine machine;
    for (std::uint8_t code : {0x1E, 0x9E, 0x01, 0x81}) machine.receive_scan_code(code);
    EXPECT_EQ(machine.port_in(keyboard_data_port), 0x81);
    EXPECT_EQ(machine.keyboard_buffer(), (std::vector<std::uint8_t>{0x1E, 0x01}));
    for (int i = 0; i < 20; ++i) machine.receive_scan_code(0x1E);
    EXPECT_EQ(machine.keyboard_buffer().size(), keyboard_buffer_keys);
}

TEST(VirtualPc, ModeThirteenClearsVideoMemory) {
    Machine machine;
    std::uint8_t frame[platform::screen_bytes];
    for (int i = 0; i < platform::screen_bytes; ++i) frame[i] = std::uint8_t(i);
    machine.copy_to_video_memory(frame);
    machine.set_video_mode(platform::VideoMode::graphics_320x200);
    for (int i = 0; i < platform::screen_bytes; ++i) ASSERT_EQ(machine.video_memory()[i], 0) << "at " << i;
}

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
    EXPECT_EQ(machine.free_paragraphs(), 900u);
}

}  // namespace

namespace {

TEST(VirtualPc, WholePaletteUploadEqualsTheSamePortWritesOneByOne) {
    std::uint8_t dac[platform::dac_bytes];
    for (int i = 0; i < platform::dac_bytes; ++i) dac[i] = std::uint8_t(i * 37 + 11);
    platform::virtual_pc::Machine by_ports, whole;
    // Leave both DACs mid-entry first, as a half-finished upload would.
    for (auto* m : {&by_ports, &whole}) {
        m->port_out(platform::virtual_pc::dac_write_index_port, 9);
        m->port_out(platform::virtual_pc::dac_data_port, 5);
    }
    by_ports.port_out(platform::virtual_pc::dac_write_index_port, 0);
    for (std::uint8_t v : dac) by_ports.port_out(platform::virtual_pc::dac_data_port, v);
    whole.load_palette(dac);
    for (auto* m : {&by_ports, &whole}) {
        for (std::uint8_t v : {1, 2, 3}) m->port_out(platform::virtual_pc::dac_data_port, v);
    }
    EXPECT_EQ(std::memcmp(by_ports.dac(), whole.dac(), platform::dac_bytes), 0);
    EXPECT_EQ(whole.dac()[0], 1);  // the upload left the index at entry 0
}

}  // namespace
