#include <gtest/gtest.h>

#include "platform/virtual_pc/machine.hpp"

namespace {
using platform::virtual_pc::Machine;

class EscAtFirstPoll : public platform::virtual_pc::Observer {
public:
    Machine* machine = nullptr;
    void before_keyboard_read(std::uint64_t) override { machine->receive_scan_code(1); }
};

TEST(Intro, EndsWithCodeZeroWhenEscIsPressed) {
    Machine machine;
    EscAtFirstPoll esc;
    esc.machine = &machine;
    machine.set_observer(&esc);
    EXPECT_EQ(platform::virtual_pc::run_intro(machine), 0);
    EXPECT_EQ(machine.frames_copied(), 1u);
}
}  // namespace
