// The intro's own display and keyboard services on a VGA card: the DAC, the
// retrace bit, video memory at A000h and the keyboard controller's data port.
#include "platform/pc.hpp"
#include "platform/platform.hpp"
#include "platforms/dos/machine.hpp"

namespace platform {

using namespace dos;

void load_palette(const std::uint8_t (&dac)[dac_bytes]) { send_to_dac(dac, dac_bytes); }

// Once a frame, while nothing but the status port is read, interrupts run.
void wait_vertical_retrace() {
    let_interrupts_in([] {
        while ((in8(pc::input_status_port) & pc::vertical_retrace_bit) == 0) {
        }
    });
}

void copy_to_video_memory(const std::uint8_t* frame) {
    __builtin_memcpy(segment_pointer(pc::video_memory_segment), frame, screen_bytes);
}

std::uint8_t read_keyboard_port() { return in8(pc::keyboard_data_port); }

}  // namespace platform
