// A message's lines as text, for the texts made from it (FILE_ID.DIZ, the
// page's words, the archive's date).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/glyph_table.hpp"
#include "assets/layout.hpp"
#include "assets/utf8.hpp"

namespace advert {

// Stored bytes of the message as the text they type, in UTF-8: the second
// strip's bytes (80h + cell) become their characters, and a byte that types
// nothing a space, as the window shows it.
inline std::string text_of_stored(const std::uint8_t* bytes, std::size_t length) {
    std::string text;
    for (std::size_t k = 0; k < length; ++k) {
        const char32_t character = assets::character_of_byte(bytes[k]);
        char utf8[4];
        text.append(utf8, std::size_t(assets::write_utf8(character == 0 ? U' ' : character, utf8)));
    }
    return text;
}

// One line of 19 positions without the spaces around it, as text.
inline std::string trimmed_line(const std::uint8_t* line) {
    int first = 0, end = assets::line_positions;
    while (first < end && line[first] == assets::blank) ++first;
    while (end > first && line[end - 1] == assets::blank) --end;
    return text_of_stored(line + first, std::size_t(end - first));
}

// The lines of a message that keeps the rules, page by page, each without
// the spaces around it: a line is 20 bytes, and a page ends where its end
// byte stands in place of its next line's first.
inline std::vector<std::vector<std::string>> message_pages(const std::uint8_t* message) {
    std::vector<std::vector<std::string>> pages(1);
    const std::uint8_t* at = message;
    while (pages.size() <= std::size_t(assets::most_pages)) {
        if (*at == assets::end_of_message) break;
        if (*at == assets::end_of_page || pages.back().size() == std::size_t(assets::page_lines)) {
            pages.emplace_back();
            ++at;
            continue;
        }
        pages.back().push_back(trimmed_line(at));
        at += assets::line_bytes;
    }
    return pages;
}

}  // namespace advert
