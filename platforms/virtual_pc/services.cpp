// The platform services of a program running on a virtual PC: each one
// forwards to the machine running on this thread.
#include "platform/platform.hpp"
#include "platforms/virtual_pc/machine.hpp"

namespace platform {

using virtual_pc::current_machine;

void set_video_mode(platform::VideoMode mode) { current_machine()->set_video_mode(mode); }
void resize_memory_block(platform::Paragraphs size) { current_machine()->resize_memory_block(size); }
platform::Block allocate_memory(platform::Paragraphs size) {
    return current_machine()->allocate_memory(size);
}
void print_dollar_string(const char* text) { current_machine()->print_dollar_string(text); }
void terminate_process(std::uint8_t return_code) { current_machine()->terminate_process(return_code); }
void load_palette(const std::uint8_t (&dac)[platform::dac_bytes]) { current_machine()->load_palette(dac); }
void wait_vertical_retrace() { current_machine()->wait_vertical_retrace(); }
void copy_to_video_memory(const std::uint8_t* frame) { current_machine()->copy_to_video_memory(frame); }
std::uint8_t read_keyboard_port() { return current_machine()->read_keyboard_port(); }

}  // namespace platform
