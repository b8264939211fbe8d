// UTF-8, as far as the message's text form needs it: one character read
// from bytes, and one written. Freestanding.
#pragma once

#include <cstddef>
#include <cstdint>

namespace assets {

// One character of UTF-8 at the start of `size` (> 0) bytes: its code point
// and how many bytes it takes. A byte that starts no well-formed character
// (a stray continuation byte, a sequence cut short or too long for its
// value, a surrogate, past U+10FFFF) reads as length 1 with `valid` false,
// so that a reader can name that one byte and go on.
struct Utf8Character {
    char32_t code_point;
    int length;
    bool valid;
};

constexpr Utf8Character read_utf8(const char* text, std::size_t size) {
    const std::uint8_t lead = std::uint8_t(text[0]);
    if (lead < 0x80) return {lead, 1, true};
    const int length = lead >= 0xC2 && lead <= 0xDF   ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
    if (length == 0 || std::size_t(length) > size) return {lead, 1, false};
    char32_t value = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        const std::uint8_t next = std::uint8_t(text[k]);
        if ((next & 0xC0) != 0x80) return {lead, 1, false};
        value = value << 6 | (next & 0x3F);
    }
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return {lead, 1, false};
    return {value, length, true};
}

// Writes `code_point` (at most U+10FFFF) as UTF-8 into `out`, which has room
// for 4 bytes; returns how many it wrote.
constexpr int write_utf8(char32_t code_point, char* out) {
    if (code_point < 0x80) {
        out[0] = char(code_point);
        return 1;
    }
    const int length = code_point < 0x800 ? 2 : code_point < 0x10000 ? 3 : 4;
    constexpr std::uint8_t lead[] = {0, 0, 0xC0, 0xE0, 0xF0};
    for (int k = length - 1; k > 0; --k) {
        out[k] = char(0x80 | (code_point & 0x3F));
        code_point >>= 6;
    }
    out[0] = char(lead[length] | code_point);
    return length;
}

}  // namespace assets
