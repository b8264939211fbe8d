// The intro's own display and keyboard services on a VGA card: the DAC, the
// retrace bit, video memory at A000h and the keyboard controller's data port.
#include "platform/dos/machine.hpp"
#include "platform/platform.hpp"

namespace platform {

using namespace dos;

namespace {
constexpr std::uint16_t input_status_port = 0x3DA;
constexpr std::uint8_t vertical_retrace_bit = 0x08;
constexpr std::uint16_t keyboard_data_port = 0x60;
constexpr std::uint16_t video_segment = 0xA000;
}  // namespace

void load_palette(const std::uint8_t (&dac)[dac_bytes]) { send_to_dac(dac, dac_bytes); }

void wait_vertical_retrace() {
    while ((in8(input_status_port) & vertical_retrace_bit) == 0) {
    }
}

void copy_to_video_memory(const std::uint8_t* frame) {
    __builtin_memcpy(segment_pointer(video_segment), frame, screen_bytes);
}

std::uint8_t read_keyboard_port() { return in8(keyboard_data_port); }

}  // namespace platform
