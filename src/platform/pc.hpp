// Facts of the PC that more than one place needs, each stated once: every
// platform, tool and test derives from these.
#pragma once

#include <cstdint>

namespace platform::pc {

// ---- BIOS video modes (INT 10h, function 00h) ------------------------------

// The DOS prompt's 80 x 25 colour text mode.
inline constexpr std::uint8_t text_mode_80x25 = 0x03;
// 320 x 200 pixels, one byte a pixel, 256 colours.
inline constexpr std::uint8_t graphics_mode_320x200 = 0x13;
// Where the graphics mode's pixels start.
inline constexpr std::uint16_t video_memory_segment = 0xA000;

// ---- VGA DAC ----------------------------------------------------------------

// The DAC takes 256 entries of red, green and blue, 6 bits each.
inline constexpr int dac_entries = 256;
inline constexpr int dac_bytes = 3 * dac_entries;

// The entry to write next goes to 3C8h; red, green and blue of that entry
// and the ones after it go to 3C9h in turn.
inline constexpr std::uint16_t dac_write_index_port = 0x3C8;
inline constexpr std::uint16_t dac_data_port = 0x3C9;
// The DAC keeps the low 6 bits of each component it is sent.
inline constexpr std::uint8_t dac_level_mask = 0x3F;

// The VGA DAC holds 6 bits per channel (levels 0-63); a picture file or a
// modern display holds 8. Level 63 is full brightness, so the nearest
// 8-bit value of level v is 255 v / 63 rounded.
constexpr std::uint8_t dac_to_8bit(std::uint8_t level) {
    return std::uint8_t((255u * unsigned(level & dac_level_mask) + 31u) / 63u);
}

// The 256 colours of a DAC (its 768 bytes of 6-bit levels) as a display
// shows them: colour(entry, red, green, blue) for each entry, with 8-bit
// levels. Every drawing of a DAC's colours goes through this, whatever order
// its pixels keep their bytes in.
template <typename Colour>
constexpr void dac_colours(const std::uint8_t* dac, Colour colour) {
    for (int entry = 0; entry < dac_entries; ++entry)
        colour(entry, dac_to_8bit(dac[3 * entry]), dac_to_8bit(dac[3 * entry + 1]),
               dac_to_8bit(dac[3 * entry + 2]));
}

// ---- VGA input status register 1 ---------------------------------------------

inline constexpr std::uint16_t input_status_port = 0x3DA;
// Reads 1 while the vertical sync pulse lasts.
inline constexpr std::uint8_t vertical_retrace_bit = 0x08;

// ---- Keyboard controller ---------------------------------------------------------

// The last scan code the controller received from the keyboard.
inline constexpr std::uint16_t keyboard_data_port = 0x60;
// Scan code set 1: a key's release is its make code with bit 7 set.
inline constexpr std::uint8_t break_bit = 0x80;
inline constexpr std::uint8_t esc_make_code = 0x01;
inline constexpr std::uint8_t esc_break_code = esc_make_code | break_bit;
inline constexpr std::uint8_t enter_make_code = 0x1C;
inline constexpr std::uint8_t enter_break_code = enter_make_code | break_bit;
// What a set-1 keyboard sends in place of the codes it had no room for.
inline constexpr std::uint8_t overrun_code = 0xFF;
// The keyboard holds this many codes that the controller has not taken yet.
inline constexpr unsigned keyboard_queue_codes = 16;

// ---- Programmable interval timer ------------------------------------------------

// It counts at 1,193,182 Hz. The BIOS timer tick is its channel 0 wrapping
// at 65,536; channel 2, the speaker's, is free for a program to read as a
// clock once its gate (bit 0 of port 61h) is opened with the speaker
// (bit 1) off.
inline constexpr std::uint16_t timer_channel_2_port = 0x42;
inline constexpr std::uint16_t timer_control_port = 0x43;
inline constexpr std::uint16_t speaker_gate_port = 0x61;

}  // namespace platform::pc
