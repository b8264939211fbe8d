// The PC keyboard as the intro's controller hears it: scan code set 1, the
// bytes an XT-compatible keyboard (or an AT controller translating for it)
// puts on port 60h. Keys are named by their USB HID usage on the keyboard
// page, the one numbering that both a desktop's key events and a browser's
// KeyboardEvent.code reduce to, so every host shares this table.
#pragma once

#include <cstdint>

#include "platform/pc.hpp"

namespace platform::keyboard {

// A key's set-1 code, and whether the keyboard sends E0 before it: the keys
// that the 101-key board added beside an older key of the same role.
// A code of 0 means the keyboard has no such key.
struct SetOneKey {
    std::uint8_t code;
    bool extended;
};

// The bytes one key event puts on the wire, in order.
struct ScanBytes {
    std::uint8_t length;
    std::uint8_t bytes[6];
};

inline constexpr std::uint8_t extended_prefix = 0xE0;
inline constexpr std::uint8_t pause_prefix = 0xE1;

// Esc, the key that ends the intro.
inline constexpr std::uint16_t usage_escape = 0x29;
// HID usages with a behaviour of their own: Print Screen fakes a shift
// around its code, Pause sends its press and release at once.
inline constexpr std::uint16_t usage_print_screen = 0x46;
inline constexpr std::uint16_t usage_pause = 0x48;

inline constexpr std::uint16_t usage_count = 256;

namespace detail {

struct Entry {
    std::uint16_t usage;
    SetOneKey key;
};

inline constexpr Entry entries[] = {
    // Letters.
    {0x04, {0x1E, false}},  // A
    {0x05, {0x30, false}},  // B
    {0x06, {0x2E, false}},  // C
    {0x07, {0x20, false}},  // D
    {0x08, {0x12, false}},  // E
    {0x09, {0x21, false}},  // F
    {0x0A, {0x22, false}},  // G
    {0x0B, {0x23, false}},  // H
    {0x0C, {0x17, false}},  // I
    {0x0D, {0x24, false}},  // J
    {0x0E, {0x25, false}},  // K
    {0x0F, {0x26, false}},  // L
    {0x10, {0x32, false}},  // M
    {0x11, {0x31, false}},  // N
    {0x12, {0x18, false}},  // O
    {0x13, {0x19, false}},  // P
    {0x14, {0x10, false}},  // Q
    {0x15, {0x13, false}},  // R
    {0x16, {0x1F, false}},  // S
    {0x17, {0x14, false}},  // T
    {0x18, {0x16, false}},  // U
    {0x19, {0x2F, false}},  // V
    {0x1A, {0x11, false}},  // W
    {0x1B, {0x2D, false}},  // X
    {0x1C, {0x15, false}},  // Y
    {0x1D, {0x2C, false}},  // Z
    // Digit row.
    {0x1E, {0x02, false}},  // 1
    {0x1F, {0x03, false}},  // 2
    {0x20, {0x04, false}},  // 3
    {0x21, {0x05, false}},  // 4
    {0x22, {0x06, false}},  // 5
    {0x23, {0x07, false}},  // 6
    {0x24, {0x08, false}},  // 7
    {0x25, {0x09, false}},  // 8
    {0x26, {0x0A, false}},  // 9
    {0x27, {0x0B, false}},  // 0
    // Editing and punctuation.
    {0x28, {pc::enter_make_code, false}},        // Enter
    {usage_escape, {pc::esc_make_code, false}},  // Esc
    {0x2A, {0x0E, false}},                       // Backspace
    {0x2B, {0x0F, false}},                       // Tab
    {0x2C, {0x39, false}},                       // Space
    {0x2D, {0x0C, false}},                       // - _
    {0x2E, {0x0D, false}},                       // = +
    {0x2F, {0x1A, false}},                       // [ {
    {0x30, {0x1B, false}},                       // ] }
    {0x31, {0x2B, false}},                       // \ |
    {0x32, {0x2B, false}},                       // # ~ of ISO boards: the same key position as \ |
    {0x33, {0x27, false}},                       // ; :
    {0x34, {0x28, false}},                       // ' "
    {0x35, {0x29, false}},                       // ` ~
    {0x36, {0x33, false}},                       // , <
    {0x37, {0x34, false}},                       // . >
    {0x38, {0x35, false}},                       // / ?
    {0x39, {0x3A, false}},                       // Caps Lock
    // Function keys; F11 and F12 came late and sit far up the table.
    {0x3A, {0x3B, false}},  // F1
    {0x3B, {0x3C, false}},  // F2
    {0x3C, {0x3D, false}},  // F3
    {0x3D, {0x3E, false}},  // F4
    {0x3E, {0x3F, false}},  // F5
    {0x3F, {0x40, false}},  // F6
    {0x40, {0x41, false}},  // F7
    {0x41, {0x42, false}},  // F8
    {0x42, {0x43, false}},  // F9
    {0x43, {0x44, false}},  // F10
    {0x44, {0x57, false}},  // F11
    {0x45, {0x58, false}},  // F12
    // System block.
    {0x46, {0x37, true}},   // Print Screen
    {0x47, {0x46, false}},  // Scroll Lock
    {0x48, {0x45, false}},  // Pause: Num Lock's code behind E1 and Ctrl
    // Cursor block: the keypad's codes behind E0.
    {0x49, {0x52, true}},  // Insert
    {0x4A, {0x47, true}},  // Home
    {0x4B, {0x49, true}},  // Page Up
    {0x4C, {0x53, true}},  // Delete
    {0x4D, {0x4F, true}},  // End
    {0x4E, {0x51, true}},  // Page Down
    {0x4F, {0x4D, true}},  // Right
    {0x50, {0x4B, true}},  // Left
    {0x51, {0x50, true}},  // Down
    {0x52, {0x48, true}},  // Up
    // Keypad.
    {0x53, {0x45, false}},  // Num Lock
    {0x54, {0x35, true}},   // keypad /
    {0x55, {0x37, false}},  // keypad *
    {0x56, {0x4A, false}},  // keypad -
    {0x57, {0x4E, false}},  // keypad +
    {0x58, {0x1C, true}},   // keypad Enter
    {0x59, {0x4F, false}},  // keypad 1 End
    {0x5A, {0x50, false}},  // keypad 2 Down
    {0x5B, {0x51, false}},  // keypad 3 Page Down
    {0x5C, {0x4B, false}},  // keypad 4 Left
    {0x5D, {0x4C, false}},  // keypad 5
    {0x5E, {0x4D, false}},  // keypad 6 Right
    {0x5F, {0x47, false}},  // keypad 7 Home
    {0x60, {0x48, false}},  // keypad 8 Up
    {0x61, {0x49, false}},  // keypad 9 Page Up
    {0x62, {0x52, false}},  // keypad 0 Insert
    {0x63, {0x53, false}},  // keypad . Delete
    // Keys of ISO, Windows and Japanese boards.
    {0x64, {0x56, false}},  // the 102nd key, < > left of Z
    {0x65, {0x5D, true}},   // Menu
    {0x67, {0x59, false}},  // keypad =
    {0x87, {0x73, false}},  // Ro
    {0x88, {0x70, false}},  // Katakana/Hiragana
    {0x89, {0x7D, false}},  // Yen
    {0x8A, {0x79, false}},  // Henkan
    {0x8B, {0x7B, false}},  // Muhenkan
    // Modifiers.
    {0xE0, {0x1D, false}},  // left Ctrl
    {0xE1, {0x2A, false}},  // left Shift
    {0xE2, {0x38, false}},  // left Alt
    {0xE3, {0x5B, true}},   // left Windows
    {0xE4, {0x1D, true}},   // right Ctrl
    {0xE5, {0x36, false}},  // right Shift
    {0xE6, {0x38, true}},   // right Alt
    {0xE7, {0x5C, true}},   // right Windows
};

struct Table {
    SetOneKey keys[usage_count];
};

constexpr Table build_table() {
    Table table{};
    for (const Entry& entry : entries) table.keys[entry.usage] = entry.key;
    return table;
}

}  // namespace detail

// Every HID usage of the keyboard page, 0-255, to its set-1 key.
inline constexpr detail::Table set_one_table = detail::build_table();

constexpr SetOneKey set_one_key(std::uint32_t usage) {
    return usage < usage_count ? set_one_table.keys[usage] : SetOneKey{0, false};
}

// What the keyboard sends when the key goes down (and again at each of its
// own repeats): nothing for a key it does not have.
constexpr ScanBytes press_bytes(std::uint32_t usage) {
    if (usage == usage_pause)
        return {6, {pause_prefix, 0x1D, 0x45, pause_prefix, 0x1D | pc::break_bit, 0x45 | pc::break_bit}};
    if (usage == usage_print_screen) return {4, {extended_prefix, 0x2A, extended_prefix, 0x37}};
    const SetOneKey key = set_one_key(usage);
    if (key.code == 0) return {0, {}};
    if (key.extended) return {2, {extended_prefix, key.code}};
    return {1, {key.code}};
}

// What it sends when the key comes up. Pause has sent its release already.
constexpr ScanBytes release_bytes(std::uint32_t usage) {
    if (usage == usage_pause) return {0, {}};
    if (usage == usage_print_screen)
        return {4, {extended_prefix, 0x37 | pc::break_bit, extended_prefix, 0x2A | pc::break_bit}};
    const SetOneKey key = set_one_key(usage);
    if (key.code == 0) return {0, {}};
    const std::uint8_t code = std::uint8_t(key.code | pc::break_bit);
    if (key.extended) return {2, {extended_prefix, code}};
    return {1, {code}};
}

}  // namespace platform::keyboard
