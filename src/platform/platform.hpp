// The PC under the intro: nine services of the BIOS, the VGA adapter, the
// keyboard controller and DOS. The core calls nothing else of the outside
// world. Each executable links exactly one implementation of this header.
#pragma once

#include <cstdint>

#include "platform/pc.hpp"

namespace platform {

// BIOS video modes the intro uses.
enum class VideoMode : std::uint8_t {
    text_80x25 = pc::text_mode_80x25,
    graphics_320x200 = pc::graphics_mode_320x200
};

// DOS counts memory in 16-byte paragraphs.
using Paragraphs = std::uint16_t;

// A block handed out by DOS: the address of its first byte, or null when the
// allocation failed. On DOS this is the block's segment turned into a flat
// pointer; the core only ever sees the pointer.
struct Block {
    std::uint8_t* bytes;
    constexpr bool failed() const { return bytes == nullptr; }
};

// The DAC takes 256 entries of red, green and blue, 6 bits each (pc.hpp).
using pc::dac_bytes;
using pc::dac_entries;
// Mode 13h shows 320 x 200 bytes from the start of video memory.
inline constexpr int screen_width = 320;
inline constexpr int screen_height = 200;
inline constexpr int screen_bytes = screen_width * screen_height;

// Switch the display mode; mode 13h also clears the screen to index 0.
void set_video_mode(VideoMode mode);
// Shrink the program's own memory block to this size, freeing the rest.
void resize_memory_block(Paragraphs size);
// Claim a new block of this many paragraphs; contents undefined. Failure is a null block.
Block allocate_memory(Paragraphs size);
// Write the text before its first '$' to standard output.
void print_dollar_string(const char* text);
// End the process with this return code, releasing every block. Never returns.
[[noreturn]] void terminate_process(std::uint8_t return_code);
// Send all 256 DAC entries, from entry 0, without waiting; the screen recolours at once.
void load_palette(const std::uint8_t (&dac)[dac_bytes]);
// Return once a vertical retrace is under way; at once if one already is.
void wait_vertical_retrace();
// Copy a whole frame, 64,000 bytes, to the start of video memory.
void copy_to_video_memory(const std::uint8_t* frame);
// The last byte the keyboard controller received, read once, without waiting.
std::uint8_t read_keyboard_port();

}  // namespace platform
