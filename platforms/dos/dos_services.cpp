// The services every DOS build of the intro shares: the BIOS video mode,
// DOS memory, standard output and the end of the process.
#include <algorithm>

#include "control/intro.hpp"
#include "platform/platform.hpp"
#include "platforms/dos/machine.hpp"

// What the start-up code checks before it touches memory past the loaded
// image, and what it prints and returns when DOS gave it too little: the
// program's whole 64 KB segment (image, BSS and the stack at its top) or the
// block start_up keeps, whichever is larger, in paragraphs from the program
// segment prefix.
extern "C" {
extern const std::uint16_t dos_needed_paragraphs;
extern const char* const dos_failure_message;
extern const std::uint8_t dos_failure_exit_code;
}

constinit const std::uint16_t dos_needed_paragraphs =
    std::max<std::uint16_t>(control::program_block_paragraphs, 0x10000 / 16);
constinit const char* const dos_failure_message = control::failure_message.data();
constinit const std::uint8_t dos_failure_exit_code = control::failure_exit_code;

namespace platform {

using namespace dos;

void set_video_mode(VideoMode mode) { interrupt_10h({std::uint16_t(mode), 0, 0, 0, false}); }

// A .COM program's block starts at its own segment, which is DS (and ES, the
// block the call resizes).
void resize_memory_block(Paragraphs size) { interrupt_21h({0x4A00, size, 0, 0, false}); }

Block allocate_memory(Paragraphs size) {
    const Registers out = interrupt_21h({0x4800, size, 0, 0, false});
    if (out.carry) return {nullptr};
    return {segment_pointer(out.ax)};
}

void print_dollar_string(const char* text) {
    const FarAddress address = far_address(text);
    interrupt_21h({0x0900, 0, 0, address.offset, false}, address.segment);
}

void terminate_process(std::uint8_t return_code) {
    interrupt_21h({std::uint16_t(0x4C00 | return_code), 0, 0, 0, false});
    __builtin_unreachable();
}

}  // namespace platform
